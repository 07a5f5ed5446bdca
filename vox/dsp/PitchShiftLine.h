#pragma once

#include <atomic>
#include <vector>

namespace quorvane::vox
{

// Two-tap delay-line pitch shifter with sin² crossfades. With syncWindow set it moves its window to
// targetWindow at a tap's edge, so the crossfade spans whole periods of the voice.
class PitchShiftLine
{
public:
    std::vector<float> ring;
    int writeIndex = 0;
    int mask = 0;
    double phase = 0.0;
    double window = 2205.0;
    double baseWindow = 2205.0;
    float ratio = 1.0f;
    // Written by a restored state on the message thread while the audio thread reads it.
    std::atomic<bool> syncWindow{false};
    double targetWindow = 0.0;
    bool armA = true;
    bool armB = true;

    // Allocates: prepare only. Ratio and the sync flag keep their values.
    void prepare(double sampleRate, double windowMs);
    // Clears the ring without touching its size.
    void clear() noexcept;
    float process(float x) noexcept;
};

} // namespace quorvane::vox

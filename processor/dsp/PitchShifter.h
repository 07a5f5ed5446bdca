#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane
{

// Transposes a stereo signal by whole semitones with four sin²-windowed read taps sweeping a 70 ms window.
// Fades the shifted signal in and out over 30 ms; while idle it only records, and passes audio bit-exactly.
class PitchShifter
{
public:
    // Sizes and clears the rings; allocates.
    void prepare(double sampleRate);
    // Processes the first two channels in place (a one-channel buffer uses its single channel).
    void process(juce::AudioBuffer<float>& buffer, int numSamples, int semitones) noexcept;

    int ringLength() const noexcept { return mask + 1; }

private:
    std::array<std::vector<float>, 2> rings;
    int32_t writeIndex = 0;
    int32_t mask = 0;
    double window = 0.07 * 44100.0;
    double phase = 0.0;
    double ratio = 1.0;
    float fade = 0.0f;
    float fadeStep = 1.0f / (0.03f * 44100.0f);
};

} // namespace quorvane

#pragma once

#include "LoopData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace quorvane
{

// Plays the loop restored with the state, locked to the host's bar grid and mixed into the
// buffer. The loop reaches the audio thread as a raw pointer swapped atomically; a replaced loop
// is kept alive for at least retireMs, so the audio thread never plays freed memory and never
// releases a loop itself.
class LoopPlayer
{
public:
    static constexpr double retireMs = 2000.0;

    // Message thread, audio stopped: the processor's rate; clears the audio thread's state.
    void prepare(double newSampleRate) noexcept;

    // Message thread: takes the loop and publishes it (null publishes no loop).
    void setLoop(std::shared_ptr<LoopData> loop);
    // The same, with the time given in milliseconds of the high-resolution counter.
    void setLoop(std::shared_ptr<LoopData> loop, double nowMs);

    // Message thread: the loop being played, null when none.
    const std::shared_ptr<LoopData>& getCurrent() const noexcept { return current; }
    size_t getNumRetired() const noexcept { return retired.size(); }

    // Audio thread: adds the loop into the first numSamples of the buffer.
    void process(juce::AudioBuffer<float>& buffer, int numSamples, double ppq, double bpm,
                 bool playing) noexcept;

    std::atomic<bool> on{true};
    std::atomic<float> levelDb{0.0f};

    // Audio thread only (and prepare).
    double sampleRate = 44100.0;
    const LoopData* lastPlayed = nullptr;
    double ownBeat = 0.0;
    float gain = 0.0f;

private:
    struct Retired
    {
        std::shared_ptr<LoopData> loop;
        double retireTimeMs = 0.0;
    };

    std::shared_ptr<LoopData> current;
    std::vector<Retired> retired;
    std::atomic<LoopData*> published{nullptr};
};

} // namespace quorvane

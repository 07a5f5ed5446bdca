#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Decimated mono copy of the input for the editor's key detection.
class KeyDetectFeed
{
public:
    static constexpr int fifoSize = 65536;

    void prepare(double sampleRate) noexcept { rate = sampleRate; }
    void push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        juce::ignoreUnused(buffer, numSamples);
    }

private:
    double rate = 44100.0;
};

// The key detector's working state; the editor timer runs it and is the only writer of the key.
struct KeyDetectorState
{
    std::atomic<int> detectedKey{-1};
};

} // namespace quorvane

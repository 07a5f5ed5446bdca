#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Matches the wet signal's loudness to the dry input. Pass-through until built.
class LoudnessMatch
{
public:
    void prepare(double sampleRate, int maxBlockSize) { juce::ignoreUnused(sampleRate, maxBlockSize); }
    void trackDry(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        juce::ignoreUnused(buffer, numSamples);
    }
    void apply(juce::AudioBuffer<float>& buffer, int numSamples, float gain, bool bypass) noexcept
    {
        juce::ignoreUnused(buffer, numSamples, gain, bypass);
    }

    bool enabled = true;
};

} // namespace quorvane

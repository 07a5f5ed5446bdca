#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Matches the wet signal's tonal balance to the dry input. Pass-through until built.
class TonalMatch
{
public:
    void prepare(double sampleRate, int maxBlockSize) { juce::ignoreUnused(sampleRate, maxBlockSize); }
    void analyseDry(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept
    {
        juce::ignoreUnused(buffer, numSamples, sampleRate);
    }
    void apply(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        juce::ignoreUnused(buffer, numSamples);
    }
};

} // namespace quorvane

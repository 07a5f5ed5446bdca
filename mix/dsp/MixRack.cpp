#include "MixRack.h"

namespace quorvane::mix
{

void MixRack::prepare(double newSampleRate, int samplesPerBlock)
{
    juce::ignoreUnused(samplesPerBlock);
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    reset();
}

void MixRack::process(juce::AudioBuffer<float>& buffer, int numSamples, bool bypass) noexcept
{
    juce::ignoreUnused(buffer, numSamples, bypass);
}

} // namespace quorvane::mix

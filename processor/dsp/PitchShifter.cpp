#include "PitchShifter.h"

namespace quorvane
{

void PitchShifter::prepare(double sampleRate, int maxBlockSize)
{
    juce::ignoreUnused(maxBlockSize);
    rate = sampleRate;
    reset();
}

void PitchShifter::process(juce::AudioBuffer<float>& buffer, int numSamples, int semitones) noexcept
{
    juce::ignoreUnused(buffer, numSamples, semitones);
}

} // namespace quorvane

/*
 * Fills JUCE sample buffers with known test signals and measures what a buffer holds. The fill
 * functions overwrite the whole buffer, so nothing of its earlier content survives. The measuring
 * functions only read; rms and peak both go through span, which settles how many samples they
 * cover.
 */
#include "Signals.h"

#include <cmath>

namespace quorvane::test
{

void fillSine(juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
              int startSample)
{
    // Phase comes from the absolute position startSample + i, so a second 512-sample chunk filled
    // with startSample 512 continues the first without a jump.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i,
                             amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * frequency *
                                                         (startSample + i) / sampleRate));
}

void fillImpulse(juce::AudioBuffer<float>& buffer, int position, float amplitude)
{
    buffer.clear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (position >= 0 && position < buffer.getNumSamples())
            buffer.setSample(ch, position, amplitude);
}

void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
{
    // One generator runs through the channels in turn, so they get different noise, and the same
    // seed and buffer shape repeat it exactly.
    juce::Random random(seed);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
}

// A negative length means up to the end: start 100 in 512 samples gives 412. Other lengths pass
// unclamped, so callers must stay inside the buffer.
static int span(const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return length < 0 ? buffer.getNumSamples() - start : length;
}

float rms(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getRMSLevel(channel, start, span(buffer, start, length));
}

float peak(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    return buffer.getMagnitude(channel, start, span(buffer, start, length));
}

bool allFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

int firstAbove(const juce::AudioBuffer<float>& buffer, int channel, float threshold)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs(buffer.getSample(channel, i)) > threshold)
            return i;
    return -1;
}

} // namespace quorvane::test

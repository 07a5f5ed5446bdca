/*
 * Declares generators of test signals and measurements over JUCE float buffers.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::test
{

void fillSine(juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude,
              int startSample = 0);
// A position outside the buffer leaves it silent in every channel.
void fillImpulse(juce::AudioBuffer<float>& buffer, int position, float amplitude = 1.0f);
void fillNoise(juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed);
// With the default length of -1 the measurement runs from start to the end of the buffer.
float rms(const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
float peak(const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1);
bool allFinite(const juce::AudioBuffer<float>& buffer);
// Index of the first sample whose magnitude exceeds the threshold, or -1.
int firstAbove(const juce::AudioBuffer<float>& buffer, int channel, float threshold);

} // namespace quorvane::test

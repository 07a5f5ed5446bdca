#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::test
{

// Amplitude of one frequency in a stretch of a channel (Hann-windowed Goertzel, scaled so that a full-scale
// sine centred in the stretch reads about 1).
double toneAmplitude(const juce::AudioBuffer<float>& buffer, int channel, double frequency, double sampleRate,
                     int start, int length);

} // namespace quorvane::test

namespace quorvane::test
{

// Largest toneAmplitude over [lowHz, highHz] in 1 Hz steps: the level of a band whose exact lines are
// unknown.
double strongestTone(const juce::AudioBuffer<float>& buffer, int channel, double lowHz, double highHz,
                     double sampleRate, int start, int length);

} // namespace quorvane::test

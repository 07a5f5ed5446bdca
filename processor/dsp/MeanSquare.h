#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// Mean of x² over every channel and the first numSamples samples, summed in double; 0 for an empty buffer.
double meanSquare(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

} // namespace quorvane

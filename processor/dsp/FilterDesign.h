#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace quorvane
{

using IirFilter = juce::dsp::IIR::Filter<float>;
using IirCoefficients = juce::dsp::IIR::Coefficients<float>;

// Keeps a corner frequency inside the band a low host rate can carry, so a fixed design stays valid.
inline float cornerBelowNyquist(double hz, double sampleRate) noexcept
{
    return (float)std::min(hz, 0.45 * sampleRate);
}

// Gives the filter its new design and clears its state. Allocates: prepare only.
inline void designFilter(IirFilter& filter, IirCoefficients::Ptr coefficients)
{
    filter.coefficients = std::move(coefficients);
    filter.reset();
}

} // namespace quorvane

#pragma once

#include "Biquad.h"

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

// A JUCE second-order design run as the plain biquad: the same five normalised floats through the same
// recursion, so it filters bit for bit as IirFilter does, without its order check and pointer chase on every
// sample. Taking a design copies five floats and keeps the state, so the audio thread may do it.
class FixedIir
{
public:
    void setDesign(const IirCoefficients& design) noexcept
    {
        jassert(design.getFilterOrder() == 2);
        const float* c = design.getRawCoefficients(); // b0 b1 b2 a1 a2, divided by a0
        biquad.b0 = c[0];
        biquad.b1 = c[1];
        biquad.b2 = c[2];
        biquad.a1 = c[3];
        biquad.a2 = c[4];
    }
    float processSample(float x) noexcept { return biquad.process(x); }
    void reset() noexcept { biquad.reset(); }

private:
    Biquad biquad;
};

// Gives the fixed filter a JUCE design and clears its state.
inline void designFilter(FixedIir& filter, const IirCoefficients::Ptr& coefficients) noexcept
{
    filter.setDesign(*coefficients);
    filter.reset();
}

} // namespace quorvane

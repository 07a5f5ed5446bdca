#pragma once

#include "processor/dsp/Biquad.h"

#include <cmath>

namespace quorvane::cubefx
{

// Designs with the bilinear transform in single precision, as the cube effects are tuned with (the shared
// designBiquad works in double precision and gives slightly different floats).
inline BiquadCoefficients bilinearLowPass(double hz, double sampleRate, float q) noexcept
{
    const float c = 1.0f / std::tan(3.14159265f * (float)hz / (float)sampleRate);
    const float n = 1.0f / (1.0f + c / q + c * c);
    return {n, 2.0f * n, n, 2.0f * n * (1.0f - c * c), n * (1.0f - c / q + c * c)};
}

inline BiquadCoefficients bilinearHighPass(double hz, double sampleRate, float q) noexcept
{
    const float k = std::tan(3.14159265f * (float)hz / (float)sampleRate);
    const float n = 1.0f / (1.0f + k / q + k * k);
    return {n, -2.0f * n, n, 2.0f * n * (k * k - 1.0f), n * (1.0f - k / q + k * k)};
}

inline constexpr float butterworthQ = 0.70710678f;

// A second-order filter for two channels sharing one coefficient set.
class StereoBiquad
{
public:
    void setCoefficients(const BiquadCoefficients& c) noexcept { coefficients = c; }
    void reset() noexcept { state[0] = state[1] = {}; }
    float process(int channel, float x) noexcept { return state[channel].process(x, coefficients); }
    // Both channels' state is exactly zero: fed zeros, the filter gives zeros and stays so.
    bool isAtRest() const noexcept
    {
        return state[0].s1 == 0.0f && state[0].s2 == 0.0f && state[1].s1 == 0.0f && state[1].s2 == 0.0f;
    }

private:
    BiquadCoefficients coefficients;
    BiquadState state[2];
};

// Fourth-order Linkwitz-Riley filter: two identical Butterworth sections in cascade, per channel.
class StereoLinkwitzRiley
{
public:
    void setCoefficients(const BiquadCoefficients& c) noexcept { coefficients = c; }
    void reset() noexcept
    {
        for (auto& channel : state)
            channel[0] = channel[1] = {};
    }
    float process(int channel, float x) noexcept
    {
        return state[channel][1].process(state[channel][0].process(x, coefficients), coefficients);
    }

private:
    BiquadCoefficients coefficients;
    BiquadState state[2][2];
};

} // namespace quorvane::cubefx

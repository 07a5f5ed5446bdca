#pragma once

#include "processor/dsp/Biquad.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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

inline bool isPositiveZero(float x) noexcept
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits == 0;
}

// Every sample of the n is +0, as a cleared buffer holds.
inline bool allPositiveZeros(const float* x, int n) noexcept
{
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        any |= bits;
    }
    return any == 0;
}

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
    // Fed exact (positive) zeros, the filter gives positive zeros and its state stays so: every state word is
    // +0 and one step of the recursion from there leaves it +0 (which holds for any coefficients a step from
    // +0 does not turn into -0, the only way a zero could change).
    bool restsOnZeros() const noexcept
    {
        for (const auto& channel : state)
            for (const auto& section : channel)
                if (!isPositiveZero(section.s1) || !isPositiveZero(section.s2))
                    return false;
        BiquadState probe;
        const float y = probe.process(0.0f, coefficients);
        return isPositiveZero(y) && isPositiveZero(probe.s1) && isPositiveZero(probe.s2);
    }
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

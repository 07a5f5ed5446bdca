#pragma once

#include <cmath>

namespace quorvane::cubefx
{

// Normalised second-order coefficients (a0 = 1), designed with the bilinear transform in single precision.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    static BiquadCoefficients lowPass(double hz, double sampleRate, float q) noexcept
    {
        const float c = 1.0f / std::tan(3.14159265f * (float)hz / (float)sampleRate);
        const float n = 1.0f / (1.0f + c / q + c * c);
        return {n, 2.0f * n, n, 2.0f * n * (1.0f - c * c), n * (1.0f - c / q + c * c)};
    }

    static BiquadCoefficients highPass(double hz, double sampleRate, float q) noexcept
    {
        const float k = std::tan(3.14159265f * (float)hz / (float)sampleRate);
        const float n = 1.0f / (1.0f + k / q + k * k);
        return {n, -2.0f * n, n, 2.0f * n * (k * k - 1.0f), n * (1.0f - k / q + k * k)};
    }
};

inline constexpr float butterworthQ = 0.70710678f;

// One section's state, transposed direct form II.
struct BiquadState
{
    float s1 = 0.0f, s2 = 0.0f;

    float process(float x, const BiquadCoefficients& c) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// A second-order filter for two channels sharing one coefficient set.
class StereoBiquad
{
public:
    void setCoefficients(const BiquadCoefficients& c) noexcept { coefficients = c; }
    void reset() noexcept { state[0] = state[1] = {}; }
    float process(int channel, float x) noexcept { return state[channel].process(x, coefficients); }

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

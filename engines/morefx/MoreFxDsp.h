#pragma once

#include "processor/dsp/Biquad.h"
#include "processor/dsp/Lcg48.h"
#include "processor/dsp/SineSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::morefx
{

// A slot at or below this level is silent: it keeps its clocks but does no sound work.
constexpr float silentLevel = 1.0e-4f;
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr float sqrtTwo = 1.41421f;

// The slots' names for the shared biquad designs.
enum BiquadType : int
{
    lowPass = biquadLowPass,
    highPass = biquadHighPass,
    peaking = biquadPeak,
    lowShelf = biquadLowShelf,
    highShelf = biquadHighShelf,
    bandPass = biquadBandPass
};

using quorvane::Biquad;
using quorvane::designBiquad;

float noteToHz(double note) noexcept;

// One-pole follower, faster while the input is above it (attack) than below (release).
struct EnvelopeFollower
{
    float value = 0.0f;
    float attack = 1.0f;
    float release = 1.0f;

    void setTimes(double sampleRate, double attackSeconds, double releaseSeconds) noexcept
    {
        attack = (float)(1.0 - std::exp(-1.0 / (attackSeconds * sampleRate)));
        release = (float)(1.0 - std::exp(-1.0 / (releaseSeconds * sampleRate)));
    }
    float process(float x) noexcept
    {
        value += (x - value) * (x > value ? attack : release);
        return value;
    }
    void clear() noexcept { value = 0.0f; }
};

// Zero-delay state-variable filter with the three outputs of one step.
struct StateVariableFilter
{
    struct Outputs
    {
        float lowPass, bandPass, highPass;
    };

    float s1 = 0.0f, s2 = 0.0f;
    float g = 0.0f, k = 1.0f;

    static float gainFor(double sampleRate, double frequency) noexcept
    {
        return (float)std::tan(pi * std::min(frequency, 0.45 * sampleRate) / sampleRate);
    }
    Outputs process(float x) noexcept
    {
        const float h = 1.0f / (1.0f + g * (g + k));
        const float bp = h * s1 + g * h * (x - s2);
        const float lp = s2 + g * bp;
        s1 = 2.0f * bp - s1;
        s2 = 2.0f * lp - s2;
        return {lp, bp, x - k * bp - lp};
    }
    void clear() noexcept { s1 = s2 = 0.0f; }
};

inline double fractionalPart(double x) noexcept
{
    return x - std::floor(x);
}

// Smallest power of two not below the given length (and not below 16).
inline int ringSizeFor(int atLeast) noexcept
{
    int size = 16;
    while (size < atLeast)
        size *= 2;
    return size;
}

// Linear interpolation at a fractional, possibly negative, position of a power-of-two ring.
inline float readRing(const float* ring, int mask, double position) noexcept
{
    const double whole = std::floor(position);
    const auto index = (int64_t)whole;
    const auto f = (float)(position - whole);
    return f * ring[(size_t)((index + 1) & mask)] + (1.0f - f) * ring[(size_t)(index & mask)];
}

inline float readRing(const std::vector<float>& ring, int mask, double position) noexcept
{
    return readRing(ring.data(), mask, position);
}

inline void clearRing(std::vector<float>& ring) noexcept
{
    std::fill(ring.begin(), ring.end(), 0.0f);
}

} // namespace quorvane::morefx

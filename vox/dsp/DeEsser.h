#pragma once

#include "Biquad.h"

#include <algorithm>
#include <cmath>

namespace quorvane::vox
{

// Turns down only the band above its corner when that band's envelope passes the threshold.
struct DeEsser
{
    Biquad highPassA, highPassB;
    float attack = 0.0f, release = 0.0f, envelope = 0.0f, thresholdDb = -30.0f, ratio = 4.0f;

    void prepare(double sampleRate, float frequencyHz, float newThresholdDb, float newRatio) noexcept
    {
        highPassA.setHighPass(sampleRate, frequencyHz, 0.7071);
        highPassB.setHighPass(sampleRate, frequencyHz, 0.7071);
        attack = (float)std::exp(-1.0 / (sampleRate * 0.001));
        release = (float)std::exp(-1.0 / (sampleRate * 0.04));
        thresholdDb = newThresholdDb;
        ratio = newRatio;
    }

    // The gain change of the last sample, dB.
    float lastGainDb = 0.0f;

    float process(float x) noexcept
    {
        const float s = highPassB.process(highPassA.process(x));
        const float a = std::abs(s);
        envelope = a + (envelope - a) * (a > envelope ? attack : release);
        lastGainDb =
            std::min(0.0f, (thresholdDb - 20.0f * std::log10(envelope + 1e-9f)) * (1.0f - 1.0f / ratio));
        return x - s + s * std::pow(10.0f, lastGainDb / 20.0f);
    }

    // A block in place; side holds the high band on return.
    void process(float* x, float* side, int n) noexcept
    {
        std::copy_n(x, n, side);
        processPair(highPassA, highPassB, side, n);
        for (int i = 0; i < n; ++i)
        {
            const float s = side[i];
            const float a = std::abs(s);
            envelope = a + (envelope - a) * (a > envelope ? attack : release);
            lastGainDb =
                std::min(0.0f, (thresholdDb - 20.0f * std::log10(envelope + 1e-9f)) * (1.0f - 1.0f / ratio));
            x[i] = x[i] - s + s * std::pow(10.0f, lastGainDb / 20.0f);
        }
    }

    void reset() noexcept
    {
        highPassA.reset();
        highPassB.reset();
        envelope = 0.0f;
    }
};

} // namespace quorvane::vox

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

// A stereo peak compressor with the arithmetic of juce::dsp::Compressor (a ballistics envelope on |x|, gain
// (env / threshold)^(1 / ratio - 1) above the threshold), kept here so that the envelope can run on its own
// while the compressed signal is not needed, and so that new settings cost no exp per chunk.
class PeakCompressor
{
public:
    void prepare(double newSampleRate) noexcept
    {
        expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / newSampleRate;
        attackCte = limitedCte(attackMs);
        releaseCte = limitedCte(releaseMs);
        reset();
    }
    void reset() noexcept { envelope[0] = envelope[1] = 0.0f; }

    void setAttack(float ms) noexcept
    {
        attackMs = ms;
        attackCte = limitedCte(ms);
    }
    void setRelease(float ms) noexcept
    {
        releaseMs = ms;
        releaseCte = limitedCte(ms);
    }
    void setThreshold(float db) noexcept
    {
        if (db == thresholdDb)
            return;
        thresholdDb = db;
        threshold = juce::Decibels::decibelsToGain(db, -200.0f);
        thresholdInverse = 1.0f / threshold;
    }
    void setRatio(float ratio) noexcept { ratioInverse = 1.0f / ratio; }

    // Moves the envelope by one sample and returns it.
    float follow(int channel, float x) noexcept
    {
        const float level = std::abs(x);
        const float cte = level > envelope[channel] ? attackCte : releaseCte;
        envelope[channel] = level + cte * (envelope[channel] - level);
        return envelope[channel];
    }
    float processSample(int channel, float x) noexcept
    {
        const float env = follow(channel, x);
        const float gain = env < threshold ? 1.0f : std::pow(env * thresholdInverse, ratioInverse - 1.0f);
        return gain * x;
    }

private:
    float limitedCte(float ms) const noexcept
    {
        return ms < 1.0e-3f ? 0.0f : (float)std::exp(expFactor / ms);
    }

    double expFactor = -2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0;
    float attackMs = 1.0f, releaseMs = 100.0f;
    float attackCte = 0.0f, releaseCte = 0.0f;
    float thresholdDb = 0.0f, threshold = 1.0f, thresholdInverse = 1.0f, ratioInverse = 1.0f;
    float envelope[2] = {};
};

} // namespace quorvane::cubefx

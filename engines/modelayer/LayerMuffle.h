#pragma once

#include "processor/cube/ModeLayerConfig.h"

#include <juce_dsp/juce_dsp.h>

namespace quorvane
{

// MUFFLE: the underwater low-pass of two state-variable filters, retuned every 32 samples, optionally swept
// once per cycle; low intensity opens it.
class LayerMuffle
{
public:
    static constexpr int retuneInterval = 32;

    void prepare(double sampleRate, int blockSize);
    void reset() noexcept;
    void setBlock(const ModeLayerConfig& config, float lvl) noexcept;
    void process(float& left, float& right, float level, double beat) noexcept;

    float cutoff() const noexcept { return rampCurrent; }

private:
    using Svf = juce::dsp::StateVariableTPTFilter<float>;

    double rate = 44100.0;
    Svf first, second; // resonance muffleDepth, then 0.7071
    float rampCurrent = 1400.0f, rampTarget = 1400.0f, rampStep = 0.0f;
    int rampRemaining = 0;
    int rampLength = 0;
    int counter = 0;
    float baseHz = 1400.0f;
    int sweepBars = 0;
    float opening = 1.0f; // (1 - lvl) x 2.5 + 1
};

} // namespace quorvane

#pragma once

#include "processor/dsp/FilterDesign.h"
#include "processor/dsp/Lcg48.h"

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// TAPE: wow, flutter and drift on a 4 ms delay, soft saturation, a tone low-pass, a low-end bump and hiss
// that follows the signal's envelope.
class LayerTape
{
public:
    static constexpr std::uint32_t ringSize = 8192;

    void prepare(double sampleRate);
    void reset() noexcept;
    // Redesigns the tone low-pass in place (no allocation) when the frequency changed.
    void setTone(float frequency) noexcept;
    void setBlock(const ModeLayerConfig& config, float lvl, float hiss, bool conditioning) noexcept;
    // A run of samples in place, each taking the next value of its stage level.
    void process(float* left, float* right, juce::LinearSmoothedValue<float>& level, int n) noexcept;

private:
    static constexpr int chunk = 64;
    // What runs whether the stage is heard or not; returns the sample's ring position.
    std::uint64_t keep(float left, float right) noexcept;
    void runChunk(float* left, float* right, juce::LinearSmoothedValue<float>& level, int m) noexcept;

    // What a sample's filters need from its delay read.
    struct Step
    {
        float level, g, norm, amount, envGate;
    };

    double rate = 44100.0;
    LayerRing ring;
    std::uint64_t index = 0;
    double phaseWow = 0.0, phaseFlutter = 0.0, phaseDrift = 0.0; // 0.55, 6.3 and 1.7 Hz
    double wowStep = 0.55 / 44100.0, flutterStep = 6.3 / 44100.0, driftStep = 1.7 / 44100.0; // per sample
    float envelope = 0.0f;
    float attack = 0.0f, release = 0.0f, smoothing = 0.0f;
    float amount = 0.0f, depth = 0.0f;
    float amountTarget = 0.0f, drive = 1.0f, flutterDepth = 0.0007f, hissAmount = 1.0f;
    float toneHz = -1.0f;
    float normK = -1.0f, norm = 1.0f; // 1 / tanh(normK)
    Lcg48 noise{31390};
    // Per channel: tone low-pass, 180 Hz low-pass and 40 Hz high-pass of the low band, 3 kHz hiss high-pass.
    std::array<FixedIir, 2> tone, lowBand, lowCut, hissFilter;
    IirCoefficients::Ptr toneDesign; // redesigned in place when the tone moves
    std::array<Step, chunk> steps{};
    std::array<std::array<float, chunk>, 2> driven{}; // the delayed samples, then saturated
};

} // namespace quorvane

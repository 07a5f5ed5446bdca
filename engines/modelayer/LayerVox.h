#pragma once

#include "processor/dsp/FilterDesign.h"

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// VOX: the dark, warm vocal texture: thinned lows, a 220 Hz body, drive, a steep low-pass and a slowly
// drifting darkened copy of the mono voice spread to the sides.
class LayerVox
{
public:
    static constexpr std::uint32_t ringSize = 4096;
    static constexpr int numPeakDesigns = 8; // gain factors 1.0, 1.1, ..., 1.7

    void prepare(double sampleRate, int blockSize);
    void reset() noexcept;
    void setBlock(const ModeLayerConfig& config) noexcept;
    // A run of samples in place, each taking the next value of its stage level.
    void process(float* left, float* right, juce::LinearSmoothedValue<float>& level, int n) noexcept;

    // The design whose gain factor is nearest to the drive, the lower one on a tie.
    static int peakDesignFor(float drive) noexcept;

private:
    static constexpr int chunk = 64;
    void runChunk(float* left, float* right, juce::LinearSmoothedValue<float>& level, int m) noexcept;

    using Svf = juce::dsp::StateVariableTPTFilter<float>;

    double rate = 44100.0;
    Svf highPass;
    std::array<Svf, 4> lowPass; // resonances 1.1, 0.55, 0.9, 0.6
    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, numPeakDesigns> peakDesigns;
    std::array<FixedIir, 2> peak;
    LayerRing ring;
    std::uint64_t index = 0;
    double chorusPhase = 0.0;
    float s1 = 0.0f, s2 = 0.0f;
    float darkening = 0.0f; // one-pole coefficient exp(-2 pi voxToneHz / rate)
    float driveGain = 1.0f; // 3 x voxAmount + 1
    float chorusSend = 0.0f;
    float driveNorm = 1.0f / std::tanh(1.0f); // 1 / tanh(driveGain)
    double chorusStep = 0.31 / 44100.0;       // chorus phase per sample
    float cachedToneHz = -1.0f, cachedLowHz = -1.0f, cachedDrive = -1.0f;
    std::array<float, chunk> levels{}, chorus{};      // per sample of a chunk: stage level and chorus send
    std::array<std::array<float, chunk>, 2> driven{}; // the filtered input, then driven
};

} // namespace quorvane

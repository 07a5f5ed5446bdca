#pragma once

#include "processor/dsp/FilterDesign.h"

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// PITCH: a copy transposed down by two sine-windowed taps sweeping a 70 ms window, layered under the
// signal.
class LayerPitch
{
public:
    static constexpr std::uint32_t ringSize = 32768;

    void prepare(double sampleRate);
    void reset() noexcept;
    void setBlock(const ModeLayerConfig& config) noexcept;
    void process(float& left, float& right, float level) noexcept;

private:
    double rate = 44100.0;
    LayerRing ring;
    std::uint64_t index = 0;
    double phase = 0.0;
    double phaseStep = 0.25 / (0.07 * 44100.0); // (1 - ratio) / window, per sample
    float ratio = 0.75f;
    float layerLevel = 0.6f;
    std::array<FixedIir, 2> lowPass;
};

} // namespace quorvane

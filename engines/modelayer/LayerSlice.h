#pragma once

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <cstdint>

namespace quorvane
{

// SLICE: bar-synchronous slice patterns that replay, reverse, re-pitch, stutter, buzz, mute or stop each
// sixteenth step, from the audio of this bar and the one before.
class LayerSlice
{
public:
    static constexpr std::uint32_t ringSize = 1u << 20;

    void prepare(double sampleRate);

    // One sample of the pair in place; `level` is the stage level, `beat` the sample's beat position.
    void process(float& left, float& right, float level, double beat, double samplesPerBeat,
                 const ModeLayerConfig& config) noexcept;

private:
    double rate = 44100.0;
    LayerRing ring;
    std::uint64_t written = 0;
};

} // namespace quorvane

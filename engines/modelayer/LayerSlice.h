#pragma once

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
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

    // A run of samples in place, each taking the next value of its stage level; sample k sits at beat
    // ppq + k / samplesPerBeat.
    void process(float* left, float* right, juce::LinearSmoothedValue<float>& level, double ppq,
                 double samplesPerBeat, const ModeLayerConfig& config, int n) noexcept;

private:
    static constexpr int chunk = 64;

    // A sample's slice read and its weight against the input.
    struct Step
    {
        bool mixes;
        float left, right, w;
    };
    // Writes the sample into the ring; false when the sample stays as it is.
    bool read(float left, float right, float level, double beat, double samplesPerBeat,
              const ModeLayerConfig& config, Step& out) noexcept;

    double rate = 44100.0;
    LayerRing ring;
    std::uint64_t written = 0;
    std::array<Step, chunk> steps{};
    std::array<std::array<float, chunk>, 2> driven{};
};

} // namespace quorvane

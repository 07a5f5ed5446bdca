#pragma once

#include "processor/cube/ModeLayerConfig.h"
#include "processor/dsp/BlockPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// The per-mode stages that run after the 10-effect engine. Until its stages are built it leaves the audio as
// it came.
class ModeLayerEngine
{
public:
    void prepare(double sampleRate, int maxBlockSize)
    {
        juce::ignoreUnused(maxBlockSize);
        rate = sampleRate;
    }
    void reset() noexcept {}
    void process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
    {
        juce::ignoreUnused(buffer, position);
    }

    // Copies the configuration whole (recomputeFx).
    void setConfig(const ModeLayerConfig& newConfig) noexcept { config = newConfig; }
    const ModeLayerConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    ModeLayerConfig& getConfig() noexcept { return config; }

private:
    ModeLayerConfig config;
    double rate = 44100.0;
};

} // namespace quorvane

#pragma once

#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/BlockPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// The 19-effect engine of MORE FX. Until its stages are built it leaves the audio as it came.
class MoreFxEngine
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
    void setConfig(const MoreFxConfig& newConfig) noexcept { config = newConfig; }
    const MoreFxConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    MoreFxConfig& getConfig() noexcept { return config; }

private:
    MoreFxConfig config;
    double rate = 44100.0;
};

} // namespace quorvane

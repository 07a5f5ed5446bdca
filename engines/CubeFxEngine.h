#pragma once

#include "processor/cube/CubeFxConfig.h"
#include "processor/dsp/BlockPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane
{

// The 10-effect engine driven by the cube in modes 0..6. Until its stages are built it leaves the audio as it
// came.
class CubeFxEngine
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

    // Copies the configuration whole (recomputeFx); the built engine also re-anchors its FREEZE read position
    // 0.6 s before its write position here.
    void setConfig(const CubeFxConfig& newConfig) noexcept { config = newConfig; }
    const CubeFxConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    CubeFxConfig& getConfig() noexcept { return config; }

private:
    CubeFxConfig config;
    double rate = 44100.0;
};

} // namespace quorvane

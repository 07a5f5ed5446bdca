#pragma once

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

private:
    double rate = 44100.0;
};

} // namespace quorvane

#pragma once

#include "processor/dsp/FilterDesign.h"

#include "LayerRing.h"
#include "processor/cube/ModeLayerConfig.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace quorvane
{

// DELAY: a tempo-synced, band-limited echo, ping-pong or centred, added to the signal. The lines run while
// the stage is off, so echoes ring out; after 4 s without input the feedback fades out within 2 s.
class LayerDelay
{
public:
    static constexpr std::uint32_t lineSize = 1u << 19;
    static constexpr double maxEchoSamples = 524280.0;

    LayerDelay() { echoMix.setCurrentAndTargetValue(0.5f); }

    void prepare(double sampleRate);
    void reset() noexcept;
    void setBlock(const ModeLayerConfig& config, double samplesPerBeat) noexcept;
    void process(float& left, float& right, float level, float lvl) noexcept;

private:
    double rate = 44100.0;
    LayerRing lines; // channel 0 the left line, 1 the right line
    std::uint64_t index = 0;
    juce::LinearSmoothedValue<float> echoTime, echoMix;
    float dampedL = 0.0f, dampedR = 0.0f;
    float damping = 0.0f;
    float dampingHz = -1.0f; // -1 until the first update
    float hold = 1.0f;
    std::int64_t quiet = 0;
    int mode = 0; // 1 centred, otherwise ping-pong
    float feedbackCap = 0.45f;
    float feedbackBase = 0.0f;
    FixedIir highPass250, lowPass3500; // on the mono input
};

} // namespace quorvane

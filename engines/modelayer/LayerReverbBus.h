#pragma once

#include "processor/dsp/FilterDesign.h"

#include "processor/cube/ModeLayerConfig.h"
#include "processor/dsp/FdnReverb.h"
#include "processor/dsp/PartitionedConvolution.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace quorvane
{

// The REVERB stage's send and the bus behind it: three feedback-delay networks (short, middle, long) and a
// convolution reverb with a 4.2 s noise tail, of which the configuration selects one. Each reverb rings out
// after it is deselected and is cleared once its tail has run out, so an old tail never returns.
class LayerReverbBus
{
public:
    static constexpr int idleCap = 1 << 30;

    LayerReverbBus();

    // Sizes buffers, prepares the reverbs and builds the impulse response; message thread only.
    void prepare(double sampleRate, int blockSize);
    void reset() noexcept;

    // Makes the convolution's impulse response and partitions the convolution for it before returning, so
    // the first block already hears the reverb. The response depends on the rate alone: buses at one rate
    // share it across the process, and it lives as long as any of them holds it. Allocates: message thread
    // only, while nothing renders.
    void buildImpulseResponse();
    int builtImpulseLength() const noexcept { return impulse != nullptr ? impulse->getNumSamples() : 0; }
    int liveImpulseLength() const noexcept { return convolution.impulseLength(); }
    // Only after prepare.
    const juce::AudioBuffer<float>& impulseResponse() const noexcept { return *impulse; }

    void setBlock(const ModeLayerConfig& config) noexcept;

    // The REVERB stage for sample k of the block: writes the send and ducks the dry pair.
    void processStage(float& left, float& right, float level, float lvl, int k) noexcept
    {
        if (level <= 1.0e-4f)
        {
            sendLeft[k] = sendRight[k] = 0.0f;
            return;
        }
        sendLeft[k] = sendFilter[0].processSample(left) * level;
        sendRight[k] = sendFilter[1].processSample(right) * level;
        const float duck = 1.0f - mix.getNextValue() * lvl * 0.5f * level;
        left *= duck;
        right *= duck;
    }

    // Runs the reverbs that can still sound over the block's send and adds their returns to the buffer.
    // `active` tells whether the REVERB stage sounded or was still ramping during the block.
    void processBus(juce::AudioBuffer<float>& buffer, int start, int numSamples, bool active,
                    float lvl) noexcept;

private:
    void addReturn(juce::AudioBuffer<float>& buffer, int start, int numSamples, const float* left,
                   const float* right, float g0, float g1) noexcept;

    double rate = 44100.0;
    int maxBlock = 0;
    std::array<FixedIir, 2> sendFilter; // 200 Hz high-pass
    juce::AudioBuffer<float> send, fdnBuffer;
    float* sendLeft = nullptr;
    float* sendRight = nullptr;
    juce::LinearSmoothedValue<float> mix;
    float mixAtBlockStart = 0.4f;
    int choice = 0; // 0 convolution, 1 short, 2 middle, 3 long network
    int reverbIdle = idleCap;
    std::array<FdnReverb, 3> fdn;
    std::array<int, 3> fdnIdle{idleCap, idleCap, idleCap};
    std::shared_ptr<const juce::AudioBuffer<float>> impulse;
    PartitionedConvolution convolution;
    int convolutionIdle = idleCap;
    bool convolutionRunning = false;
    bool convolutionReady = false;
};

} // namespace quorvane

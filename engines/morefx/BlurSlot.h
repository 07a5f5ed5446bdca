#pragma once

#include "BeatClock.h"
#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/RealFft.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace quorvane::morefx
{

// BLUR: a spectral smear and freeze on 2048-sample frames every 512 samples. The output lags the input by
// one frame (2048 samples).
class BlurSlot
{
public:
    static constexpr int frameSize = 2048;
    static constexpr int hop = 512;
    static constexpr int numBins = frameSize / 2 + 1;

    void prepare();
    // Clears the frames, the spectra and the freeze; also used once the tail has run out.
    void reset() noexcept;
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        size = config.blurSize;
        freezeBeats = config.blurFreezeBeats;
    }

    // running: within the tail time. Otherwise only the level advances.
    void process(float* left, float* right, int n, juce::SmoothedValue<float>& level, bool running,
                 const BeatClock& clock) noexcept;

private:
    void runFrame(float amount, bool freeze) noexcept;

    RealFft fft;
    std::vector<float> input, output, window, work;
    std::vector<float> smoothed, frozenMagnitudes, phases;
    bool frozen = false;
    int frameIndex = 0;
    Lcg48 random{77};
    float size = 0.5f;
    int freezeBeats = 0;
};

} // namespace quorvane::morefx

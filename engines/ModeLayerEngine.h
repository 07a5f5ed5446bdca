#pragma once

#include "engines/modelayer/LayerDelay.h"
#include "engines/modelayer/LayerDrums.h"
#include "engines/modelayer/LayerMuffle.h"
#include "engines/modelayer/LayerOutputColour.h"
#include "engines/modelayer/LayerPitch.h"
#include "engines/modelayer/LayerReel.h"
#include "engines/modelayer/LayerReverbBus.h"
#include "engines/modelayer/LayerSlice.h"
#include "engines/modelayer/LayerTape.h"
#include "engines/modelayer/LayerTapeStop.h"
#include "engines/modelayer/LayerVox.h"
#include "processor/cube/ModeLayerConfig.h"
#include "processor/dsp/BlockPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quorvane
{

// The per-mode stages that run after the 10-effect engine in modes 0..6: ten switchable stages in a fixed
// order per sample, then the reverb bus and the output colour. The engine knows nothing of modes; the
// configuration says which stages are on, and they fade in and out over 30 ms by themselves.
class ModeLayerEngine
{
public:
    ModeLayerEngine();

    // Allocates and clears everything, builds the impulse response and makes it live; message thread only.
    void prepare(double sampleRate, int blockSize);
    // Clears filter and stage state; rings and smoothers keep their contents.
    void reset() noexcept;
    // The chunk in place (one or two channels). Nothing sounds before prepare.
    void process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept;
    // Makes the convolution reverb's impulse response and switches the convolution to it.
    void buildImpulseResponse();

    // Written by the render before every process: intensity 0..100, "hiss" / 100, output conditioning.
    void setControls(float newIntensity, float newHiss, bool newConditioning) noexcept
    {
        intensity = newIntensity;
        hiss = newHiss;
        conditioning = newConditioning;
    }

    // Copies the configuration whole (recomputeFx).
    void setConfig(const ModeLayerConfig& newConfig) noexcept { config = newConfig; }
    const ModeLayerConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    ModeLayerConfig& getConfig() noexcept { return config; }

    // Length of the impulse response built for the prepared rate, and of the one the convolution runs.
    int impulseResponseLength() const noexcept { return reverbBus.builtImpulseLength(); }
    int liveImpulseResponseLength() const noexcept { return reverbBus.liveImpulseLength(); }

private:
    void processPiece(juce::AudioBuffer<float>& buffer, int start, int numSamples, double ppq,
                      double samplesPerBeat) noexcept;

    ModeLayerConfig config;
    double sampleRate = 44100.0;
    int maxBlock = 0;
    bool prepared = false;
    float intensity = 35.0f;
    float hiss = 1.0f;
    bool conditioning = false;

    std::array<juce::LinearSmoothedValue<float>, numModeLayerStages> levels;
    std::vector<float> workLeft, workRight; // a piece between the stages, sized in prepare
    LayerSlice slice;
    LayerTape tape;
    LayerPitch pitch;
    LayerVox vox;
    ReelRing reelRing;
    LayerReel reel;
    LayerTapeStop tapeStop;
    LayerDelay delay;
    LayerDrums drums;
    LayerMuffle muffle;
    LayerReverbBus reverbBus;
    LayerOutputColour colour;
};

} // namespace quorvane

#pragma once

#include "engines/cubefx/BandSplit.h"
#include "engines/cubefx/CrushFold.h"
#include "engines/cubefx/CrystalStage.h"
#include "engines/cubefx/DriftStage.h"
#include "engines/cubefx/FreezeSprayStage.h"
#include "engines/cubefx/HistoryRing.h"
#include "engines/cubefx/PressureStage.h"
#include "engines/cubefx/Ramp.h"
#include "engines/cubefx/SliceScheduler.h"
#include "engines/cubefx/SliceVoicePool.h"
#include "processor/cube/CubeFxConfig.h"
#include "processor/dsp/BlockPosition.h"
#include "processor/dsp/Lcg48.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace quorvane
{

// The user's controls as the processor hands them to the engine before every chunk.
struct CubeFxControls
{
    float intensity = 35.0f; // 0..100
    float mix = 100.0f;      // 0..100
    float outDb = 0.0f;
    bool dryOnly = false;        // the A/B comparison: the dry input at the output level
    bool conditioningOn = false; // output conditioning runs after the engine
};

// The 10-effect engine driven by the cube in modes 0..6. It splits the input into four bands: CRUSH, FOLD,
// STUTTER and PRESSURE work on the lower middle band, CRYSTAL, FREEZE, SPRAY and DRIFT on the upper middle
// band, WARP and REVERSE replace the whole input for an event. It applies mix and output level itself.
class CubeFxEngine
{
public:
    // Sizes everything for the rate and the largest chunk; allocates.
    void prepare(double sampleRate, int blockSize);
    // From the next prepare the input history lives in `storage` (2 x 2^20 or more, outliving the engine),
    // which an engine that never runs at the same time may share; nullptr gives it its own again.
    void shareHistory(SampleRing* storage) noexcept { sharedHistory = storage; }
    // Clears all audio state without allocating; the configuration, FREEZE anchor and random stream stay.
    void reset() noexcept;

    // Copies the configuration whole (recomputeFx) and re-anchors FREEZE 0.6 s before the write position, so
    // that it captures the moment of every cube change.
    void setConfig(const CubeFxConfig& newConfig) noexcept;
    const CubeFxConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    CubeFxConfig& getConfig() noexcept { return config; }

    void setControls(const CubeFxControls& newControls) noexcept { controls = newControls; }
    const CubeFxControls& getControls() const noexcept { return controls; }

    // Strength of effect i as the stages use it: 0 when off, else intensity curve x amount / 100.
    double effectAmount(int index) const noexcept;

    // Renders one chunk in place. A chunk longer than the prepared size, or without channels, passes
    // untouched.
    void process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept;

    // State for meters and tests.
    int64_t getWritePos() const noexcept { return writePos; }
    int64_t getFreezeAnchor() const noexcept { return freezeAnchor; }
    int64_t getSilentSamples() const noexcept { return silentSamples; }
    int activeVoices() const noexcept { return voices.activeCount(); }
    const cubefx::BandSplit& bandSplit() const noexcept { return split; }
    const cubefx::CrushFold& crushFold() const noexcept { return crushFoldStage; }
    const cubefx::SliceScheduler& scheduler() const noexcept { return slices; }

private:
    void updateTargets(bool immediate) noexcept;
    void updateBandSplit(int glideLength) noexcept;
    void trackSilence(int64_t t0, int n, float peak) noexcept;
    void splitBands(int64_t t0, int n) noexcept;
    void renderLowerPath(int64_t t0, int n) noexcept;
    void writeOutput(juce::AudioBuffer<float>& buffer, int n) noexcept;
    double intensityCurve() const noexcept;

    enum WorkBuffer
    {
        crystalWet,
        scratch,
        roomWet,
        lowerPath,
        upperPath,
        passBands,
        dryCopy,
        numWorkBuffers
    };
    float* const* work(WorkBuffer b) noexcept { return workBuffers[(size_t)b].getArrayOfWritePointers(); }

    cubefx::HistoryRing history;
    SampleRing* sharedHistory = nullptr;
    int64_t writePos = 0;
    cubefx::SliceVoicePool voices;
    cubefx::SliceScheduler slices;
    float lowerGate = 1.0f;
    float lowerGateCoeff = 0.01f;
    int64_t freezeAnchor = -1;
    int64_t silentSamples = 0;
    int64_t reanchorAt = -1;
    cubefx::BandSplit split;
    cubefx::CrushFold crushFoldStage;
    cubefx::PressureStage pressure;
    cubefx::CrystalStage crystal;
    cubefx::FreezeSprayStage freezeSpray;
    cubefx::DriftStage drift;
    std::array<juce::AudioBuffer<float>, numWorkBuffers> workBuffers;
    cubefx::Ramp bandBleedGain, wetGain, dryGain, outputGain;
    CubeFxConfig config;
    CubeFxControls controls;
    double sampleRate = 44100.0;
    int blockSize = 0;
    Lcg48 rng{0x5C4A3B1E};
};

} // namespace quorvane

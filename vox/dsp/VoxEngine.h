#pragma once

#include "Biquad.h"
#include "DeEsser.h"
#include "DelayLine.h"
#include "PitchShiftLine.h"
#include "RationalTanh.h"
#include "Tuner.h"
#include "VoxCompressor.h"
#include "VoxNote.h"
#include "VoxParams.h"
#include "processor/dsp/FdnReverb.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane::vox
{

// The vocal chain of VOCAL CHAIN mode: tuning, dynamics and tone, layers, width, echoes and reverbs.
// prepare allocates (processing stopped); rebuild and process run on the audio thread and never
// allocate. The view reads the tuner's records and gainReductionDb, all atomics, without locks.
class VoxEngine
{
public:
    static constexpr int maxNotes = Tuner::maxNotes;
    static constexpr int maxEqBands = 16;
    static constexpr int maxLayers = 3;
    static constexpr int maxSlaps = 16;

    VoxEngine();

    void prepare(double sampleRate, int blockSize);
    // Engine version 2 or above lets the five pitch-shift lines follow the voice's period.
    void setEngineVersion(int version) noexcept;
    // A restored state: only the correction line's flag follows at once; any thread.
    void setCorrectionVersion(int version) noexcept;
    void ensureScratch(int numSamples);
    void rebuild() noexcept;
    // Any length: longer calls than the scratch holds run in pieces.
    void process(const float* input, float* outLeft, float* outRight, int numSamples, double bpm,
                 float space) noexcept;

    static std::vector<PitchPoint> copyPitchHistory(const PitchHistory& history);
    std::vector<PitchPoint> copyPitchHistory() const { return copyPitchHistory(tuner.history); }

    const Tuner& getTuner() const noexcept { return tuner; }
    int scratchSize() const noexcept { return (int)roomSend.size(); }

    double sampleRate = 44100.0;
    bool prepared = false;
    VoxParams params;
    int64_t sampleClock = 0;
    Tuner tuner;
    std::atomic<float> gainReductionDb{0.0f};

private:
    void processPiece(const float* input, float* outLeft, float* outRight, int numSamples, int callOffset,
                      double bpm, float h) noexcept;
    // Tuning, then the dynamics and tone stages, each over the whole piece in place: every stage's state
    // depends only on its own input, so stage by stage gives what sample by sample gives. Tuning notes
    // the layer lines' window periods as the tuner stood at every 64th sample, and returns their count.
    int tunePiece(float* x, int numSamples, int callOffset, bool syncLayers) noexcept;
    // Returns the piece's deepest gain reduction.
    float dynamicsAndTone(float* x, int numSamples) noexcept;
    // After a non-finite sample: every line, filter state, envelope and tail back to silence.
    void clearState() noexcept;

    std::vector<float> roomSend, plateSend, reverbLeft, reverbRight, voice, side, withLayers;
    // The layer lines' window periods taken at every 64th sample of a piece, as the tuner stood then.
    std::vector<double> syncPeriods;
    Biquad hpfA, hpfB;
    Biquad exciterHighPass, airA, airB;
    Biquad lp2A, lp2B, hp2Filter;
    Biquad echo16BandPass, pingPongBandPass, pingPongDampL, pingPongDampR, tapeBandPass;
    Biquad plateLowCut, plateTone, shimmerLowCut, shimmerTone;
    std::array<Biquad, maxEqBands> eqBands;
    int eqCount = 0;
    std::array<Biquad, maxLayers> layerHighPass, layerLowPass;
    std::array<PitchShiftLine, maxLayers> layerShift;
    PitchShiftLine shimmerShift;
    VoxCompressor comp1, comp2;
    DeEsser deEss1, deEss2;
    float duckAttack = 0.0f, duckRelease = 0.0f, duckEnvelope = 0.0f, duckPeak = 0.0f,
          duckPeakDecay = 0.9999f;
    float levelPower = 0.0f, levelPowerCoef = 0.0f, levelRiseCoef = 0.0f, levelFallCoef = 0.0f,
          levelGainDb = 0.0f;
    std::array<DelayLine, 7> lines;
    FdnReverb room, plate;
    float roomGain = 1.0f, plateGain = 1.0f;

    // Limited copies of the settings, made by rebuild, so that no string drives a state to overflow.
    float echoFeedback = 0.0f, pingPongFeedback = 0.0f, tapeFeedback = 0.0f, levelTarget = -20.0f;
    // A reverb sounds once a rebuild tuned it with a size above 0; its tail is cut only when its own
    // size (or the rate) changes.
    bool roomReady = false, plateReady = false;
    float roomTunedSize = -1.0f, plateTunedSize = -1.0f;
};

} // namespace quorvane::vox

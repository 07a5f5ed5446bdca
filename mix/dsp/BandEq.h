#pragma once

#include "AnalyserRing.h"
#include "EqBiquad.h"
#include "FirKernel.h"
#include "LinearRamp.h"
#include "RackSettings.h"
#include "RackTables.h"
#include "processor/dsp/RealFft.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace quorvane::test
{
struct BandEqProbe;
}

namespace quorvane::mix
{

// Run-time state of one band.
struct EqBandState
{
    EqBand band{};
    bool dynamicNow = false;   // qualifiesForDynamics(band), kept with the band
    double targetGainDb = 0.0; // the static gain the band glides to: its scaled gain while on, else 0
    double curFreqHz = 1000.0, curQ = 1.0, curGainDb = 0.0;
    bool active = false;
    int designedCount = -1; // -1: choose the match ratios again
    std::array<float, SectionList::capacity> matchRatio{};
    BiquadCascade cascade{};
    double lastDesignDynDb = 0.0;
    Biquad detector{};
    std::array<std::array<double, 2>, 2> detectorState{};
    float envelope = 0.0f;
    float dynGainDb = 0.0f;
    BiquadCascade dynCascade{};
    // At or above this envelope the dynamic gain sits at the range; made for the threshold and range kept.
    double saturatedEnvelope = 0.0;
    float saturationThresholdDb = 0.0f, saturationRangeDb = 0.0f; // 0 dB range: not made yet
};

// Only bells, shelves and tilts that are on, dynamic and have a range move with the level.
bool qualifiesForDynamics(const EqBand& band) noexcept;
// The band's dynamic gain in dB from its detector's envelope: a 6 dB soft knee at the threshold,
// three quarters of the excess above it, limited by the range (whose sign gives the direction).
float dynamicGainDb(const EqBandState& st) noexcept;
// The same, without the logarithm where the envelope is safely past the point at which the range limits
// the gain (the point is kept in the state for its threshold and range).
float currentDynamicGainDb(EqBandState& st) noexcept;

// The rack's 24-band equaliser. ZERO LATENCY runs every band as matched biquads; NATURAL and
// LINEAR PHASE run one FIR kernel per channel path, designed on a worker thread and convolved in
// 256-sample partitions, with dynamic bands as biquads on top. Audio thread unless noted.
class BandEq
{
public:
    class Worker;

    static constexpr int partitionSize = 256;
    static constexpr int fftSize = 512;
    static constexpr int numBins = partitionSize + 1;
    static constexpr int numRetiredSlots = 4;

    BandEq();
    ~BandEq();

    // Message thread, audio stopped: stops the worker, frees every kernel, sizes all buffers for
    // the rate and block size, resets and starts a new worker.
    void prepare(double newSampleRate, int maxBlockSize);
    // Message thread: stops the worker and frees kernels and buffers.
    void shutdown();
    // Message thread: asks the worker to stop and waits; true when it ended (never killed) in time.
    bool stopWorker(int timeoutMs = 2000);

    void updateDesign(const EqSettings& newSettings) noexcept;
    void process(float* const* channels, int numChannels, int numSamples) noexcept;
    // The audio passes by without the equaliser (ZERO LATENCY, nothing to filter): the delay ring
    // keeps the input, so a later switch to a FIR mode aligns fresh audio, and the filters are
    // cleared before they next run.
    void skip(const float* const* channels, int numChannels, int numSamples) noexcept;
    // Clears all filter and FIR history state; kernels, smoothers and settings stay.
    void reset() noexcept;
    // Deletes every kernel; only while the worker is stopped.
    void freeKernels() noexcept;

    // Designs a kernel for the settings; returns null when the thread is asked to exit meanwhile.
    static std::unique_ptr<FirKernel> designFir(const EqSettings& settings, double sampleRate, int partition,
                                                const juce::Thread* cancel = nullptr);

    double getSampleRate() const noexcept { return sampleRate; }
    int getLatencySamples() const noexcept { return latencySamples.load(std::memory_order_relaxed); }
    const EqSettings& getSettings() const noexcept { return settings; }
    bool hasWorker() const noexcept { return worker != nullptr; }
    const FirKernel* getActiveKernel() const noexcept { return active; }

    // Read by the panel and the graph without a lock.
    AnalyserRing preRing;
    std::array<std::atomic<float>, numEqBands> dynGainDb{};
    std::atomic<float> autoGainDb{0.0f};
    std::atomic<int> latencySamples{0};

    // Set from the processor's non-realtime flag before every chunk: design on the calling thread.
    bool offlineDesign = false;

private:
    friend class Worker;
    friend struct test::BandEqProbe; // lets a test hold the hand-off lock as a busy worker would

    // Hand-off to the worker: the audio thread tries the lock once, the worker may spin.
    juce::SpinLock requestLock;
    EqSettings request{};
    std::atomic<int> requestedGeneration{0};
    std::atomic<FirKernel*> pending{nullptr};
    std::array<std::atomic<FirKernel*>, numRetiredSlots> retired{};

    void updateAutoGain(const EqSettings& s) noexcept;
    void updateBandFilters(int numSamples) noexcept;
    void updateDynamicCascades() noexcept;
    // Band by band over a run of at most cascadeMaxBlock samples: the detectors see the input x, the
    // cascades turn y in place. The result equals running every band sample by sample.
    void runDetectors(const float* xL, const float* xR, int n, bool dynamicOnly) noexcept;
    static void applyBand(BiquadCascade& cascade, int stereo, float* yL, float* yR, int n) noexcept;
    // dynamicOnly: the dynamic bands' own cascades on top of a FIR kernel's output.
    void runBands(const float* xL, const float* xR, float* yL, float* yR, int n, bool dynamicOnly) noexcept;
    float colour(int channel, float x) noexcept;
    void clearBandStates() noexcept;
    void clearColourState() noexcept;
    float soloSample(int channel, float x) noexcept;
    // True when the sample ran away: the band filters were cleared and the sample silenced. Inline, as it
    // runs for every output sample; solo and colour stay out of line.
    bool finishSample(float& yL, float& yR, float xL, float xR) noexcept
    {
        if (soloActive || settings.model != eqClean) // CLEAN adds no colour
            soloOrColour(yL, yR, xL, xR);
        bool ranAway = false;
        if (std::isnan(yL) || std::isnan(yR) || !(std::abs(yL) < runaway) || !(std::abs(yR) < runaway))
        {
            clearBandStates();
            yL = yR = 0.0f;
            ranAway = true;
        }
        const float g = outputGain.next();
        yL = std::clamp(g * yL, -outputLimit, outputLimit);
        yR = std::clamp(g * yR, -outputLimit, outputLimit);
        return ranAway;
    }
    void soloOrColour(float& yL, float& yR, float xL, float xR) noexcept;
    // finishSample over a run, the short way: CLEAN, nothing soloed, a steady output gain and no sample
    // running away. False (and nothing done) otherwise.
    bool finishTameRun(float* yL, float* yR, int n) noexcept;
    static constexpr float outputLimit = 64.0f;
    static constexpr float runaway = 10000.0f;
    void processZeroLatency(float* const* channels, int numChannels, int numSamples) noexcept;
    void feedDelay(float xL, float xR) noexcept;

    // FIR engine.
    void processFir(float* const* channels, int numChannels, int numSamples, bool filtering) noexcept;
    void regenerateOutputs(int numChannels) noexcept;
    void requestKernel(const EqSettings& s) noexcept;
    void tryAdopt(int numChannels, bool filtering) noexcept;
    // The worker's newest design, or nullptr when there is none or it was made for another latency (then
    // retired).
    FirKernel* takePending() noexcept;
    void stagePending() noexcept;
    void adoptStaged(bool filtering) noexcept;
    FirKernel* kernelFor(int role) const noexcept;
    void accumulateOlder(int role, int numChannels, int upTo) noexcept;
    void runPartitionTask(int numChannels) noexcept;
    void finishOutput(int role, int numChannels, std::vector<float>* out) noexcept;
    void clearPartials() noexcept;
    void retire(FirKernel* kernel) noexcept;
    void retireAllKernels() noexcept;
    void clearFirHistory() noexcept;
    void finishBlock(int numChannels, bool filtering) noexcept;
    void accumulate(const FirKernel& kernel, int numChannels, int newestSlot,
                    std::vector<float>* out) noexcept;

    double sampleRate = 44100.0;
    EqSettings settings{};
    bool resetPending = true;
    bool designPending = true;
    bool filtersStale = false; // the band filters missed audio and must start cleared
    std::array<EqBandState, numEqBands> bands{};

    // The stereo bands' sections in band order, gathered for each run of samples.
    std::array<ChainStage, numEqBands * SectionList::capacity> chain{};
    std::array<EqBandState*, numEqBands> detecting{};

    Biquad soloFilter{};
    bool soloActive = false;
    std::array<std::array<double, 2>, 2> soloState{};

    LinearRamp outputGain;
    float dynAttackCoef = 0.01f, dynReleaseCoef = 0.001f;

    std::array<double, 4> tubeState{}; // per channel: last saturated sample, last output
    Biquad consoleLowPass{};
    std::array<std::array<double, 2>, 2> consoleState{};

    // FIR engine state.
    RealFft fft;
    int numSlots = 0;
    int slotPos = 0, blockPos = 0;
    int delayRingSize = 0;
    uint32_t delayCounter = 0;
    std::vector<std::complex<float>> history[2];
    std::vector<std::complex<float>> accumulator;
    std::vector<float> prevInput[2], curInput[2], activeOut[2], previousOut[2];
    std::vector<float> delayRing[2];
    std::vector<float> work;
    FirKernel* active = nullptr;
    FirKernel* previous = nullptr;
    FirKernel* staged = nullptr; // taken from the worker, adopted at the end of this period
    std::vector<float> stagedOut[2];
    // The older partitions' share of each kernel's next output block (active, previous, staged),
    // gathered a little at a time over the period so no block carries all of it.
    std::array<std::array<std::vector<std::complex<float>>, 2>, 3> partial;
    std::array<int, 3> partsDone{};

    // Each band's floored magnitude at the auto-gain points, kept while its design inputs stay.
    struct BandCurve
    {
        bool valid = false;
        EqBand band{};
        int model = 0;
        float gainScale = 0.0f;
        double sampleRate = 0.0;
        std::array<double, 24> magnitude{};
    };
    std::array<BandCurve, numEqBands> bandCurves{};
    int fadeLeft = 0, fadeLength = 2048;
    int doneGeneration = 0; // the worker's
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE(BandEq)
};

// Designs kernels for the newest request at low priority and frees retired ones.
class BandEq::Worker : public juce::Thread
{
public:
    explicit Worker(BandEq& owner);
    void run() override;

private:
    void freeRetired() noexcept;
    BandEq& eq;
};

} // namespace quorvane::mix

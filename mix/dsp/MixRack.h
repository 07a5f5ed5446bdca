#pragma once

#include "BandEq.h"
#include "LinearRamp.h"
#include "RackMath.h"
#include "RackSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::test
{
struct MixRackProbe;
}

namespace quorvane::mix
{

// An audio-cookbook biquad of the rack's own stages, transposed direct form II in double precision.
struct RackBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;
    bool active = false;

    double run(double x) noexcept
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void clearState() noexcept { s1 = s2 = 0.0; }
};

// Cosine-interpolated random points: the wander behind wow, flutter and the level wobble.
struct DriftNoise
{
    float prev = 0.0f, next = 0.0f, phase = 1.0f;
    uint32_t seed = 0;

    float advance(float increment) noexcept
    {
        phase += increment;
        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            prev = next;
            seed = seed * 1664525u + 1013904223u;
            next = (float)(seed >> 8) * (1.0f / 8388608.0f) - 1.0f;
        }
        return prev + (next - prev) * (0.5f - 0.5f * std::cos(3.14159265358979323846f * phase));
    }
};

// The mix rack after the effects: the equaliser, compressor, tape and drift in one of 24 orders,
// crossfaded against a latency-aligned dry copy when it switches on or off. Whatever its state,
// the output is delayed by exactly the equaliser's latency. Audio thread unless noted.
class MixRack
{
public:
    MixRack();
    ~MixRack();

    // Message thread, audio stopped: sizes everything for the rate (44100 when not above 0) and the
    // host block, restarts the equaliser's worker and takes the current settings without ramps.
    void prepare(double newSampleRate, int samplesPerBlock, const RackSettings& current);
    void reset() noexcept;
    void setSettings(const RackSettings& newSettings) noexcept;
    // Processes the first two channels in place; abDry bypasses the rack like a rack that is off.
    void process(juce::AudioBuffer<float>& buffer, int numSamples, bool abDry) noexcept;

    // The modules, in place on up to two channels.
    void compress(float* const* channels, int numChannels, int numSamples) noexcept;
    void resetCompressor() noexcept;
    void tape(float* const* channels, int numChannels, int numSamples) noexcept;
    void drift(float* const* channels, int numChannels, int numSamples) noexcept;
    void runModule(int moduleId, float* const* channels, int numChannels, int numSamples) noexcept;

    void makeBiquad(RackBiquad& filter, int type, double freqHz, double q, double gainDb) const noexcept;

    // The equaliser, read by the mix panel and the graph without a lock (its rings and meters).
    const BandEq& getEq() const noexcept { return eq; }
    int32_t getLatencySamples() const noexcept { return eq.getLatencySamples(); }
    double getSampleRate() const noexcept { return sampleRate; }
    const RackSettings& getSettings() const noexcept { return settings; }
    void setOffline(bool isOffline) noexcept { eq.offlineDesign = isOffline; }

    // Read by the mix panel without a lock.
    std::atomic<float> gainReductionDb{0.0f};

private:
    friend struct test::MixRackProbe; // lets a test corrupt a module's state as a fault would

    BandEq eq;

    void processPiece(float* const* channels, int numChannels, int numSamples, bool abDry,
                      bool silent) noexcept;
    void alignDry(float* const* channels, int numChannels, int numSamples) noexcept;
    void feedDriftRings(const float* const* channels, int numChannels, int numSamples) noexcept;
    void reseedDrift() noexcept;

    double sampleRate = 44100.0;
    RackSettings settings{};
    bool initialised = false;
    int capacity = 512; // samples per channel of the work buffers
    juce::AudioBuffer<float> dryBuffer, eqBuffer;
    std::vector<float> dryRing[2];
    int dryRingSize = 1024;
    uint32_t dryWrite = 0;
    LinearRamp onRamp, driftRamp, tapeRamp, compMixRamp;

    // Compressor.
    double programLevel = 0.016;
    float peakEnv = 0.0f, msEnv = 0.0f, fastGr = 0.0f, slowGr = 0.0f, grDb = 0.0f, grTracker = 0.0f;
    float makeupDb = 0.0f, makeupGain = 1.0f;
    std::array<double, 4> compSaturation{}; // per channel: last saturated sample, last output

    // 0-1 compressor side chain, 2-3 tape head bump, 4-5 tape low-pass, 6-7 tape high-pass.
    std::array<RackBiquad, 8> filters{};

    // Tape.
    float lastTapeTarget = -1.0f;
    std::array<double, 4> tapeDc{};

    // Drift.
    static constexpr int driftRingSize = 8192;
    std::array<DriftNoise, 4> noise{};
    std::vector<float> driftRing[2];
    int driftPos = 0;
    LinearRamp driftGate;

    JUCE_DECLARE_NON_COPYABLE(MixRack)
};

} // namespace quorvane::mix

/*
 * Runs four modules in a chosen order over mono or stereo audio and fades between the result and a
 * copy of the input delayed to match the equaliser. prepare sizes the buffers and rings for the
 * sample rate and block size; setSettings cleans incoming values and moves the ramps. process cuts
 * the audio into pieces no longer than capacity. Each piece is first copied to the dry delay, then
 * takes either the bypass path or the modules, a check for non-finite samples and the fade.
 */
#include "MixRack.h"

#include "RackTables.h"

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{

namespace
{
constexpr double pi = 3.14159265358979323846264338327950;
constexpr double onSeconds = 0.025;
constexpr double driftSeconds = 0.35;
constexpr double tapeSeconds = 0.05;
constexpr double compMixSeconds = 0.05;
constexpr double driftGateSeconds = 0.03;

// Clamps a percentage to 0..100. NaN needs the separate test, as clamp would pass it through;
// infinities take the fallback too rather than the nearest end.
float percent(float value, float fallback) noexcept
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 100.0f) : fallback;
}

// Settings from outside the rack are clamped, so no text or host value can steer a stage out of range.
RackSettings sanitised(RackSettings s) noexcept
{
    s.compAmount = percent(s.compAmount, 40.0f);
    s.compSpeed = percent(s.compSpeed, 50.0f);
    s.compMix = percent(s.compMix, 100.0f);
    s.tape = percent(s.tape, 0.0f);
    s.drift = percent(s.drift, 0.0f);
    s.order = std::clamp(s.order, 0, numModuleOrders - 1);
    s.compType = std::clamp(s.compType, 0, numCompModels - 1);
    if (!std::isfinite(s.eq.outputDb))
        s.eq.outputDb = 0.0f;
    if (!std::isfinite(s.eq.gainScale))
        s.eq.gainScale = 100.0f;
    for (auto& b : s.eq.bands)
        if (!std::isfinite(b.gainDb))
            b.gainDb = 0.0f;
    return s;
}

bool anyNonFinite(const float* data, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(data[i]))
            return true;
    return false;
}
} // namespace

MixRack::MixRack()
{
    dryBuffer.setSize(2, capacity);
    eqBuffer.setSize(2, capacity);
    for (auto& r : dryRing)
        r.assign((size_t)dryRingSize, 0.0f);
    for (auto& r : driftRing)
        r.assign(driftRingSize, 0.0f);
    reseedDrift();
}

MixRack::~MixRack()
{
    for (auto& r : driftRing)
        r = {};
    eq.shutdown();
}

void MixRack::prepare(double newSampleRate, int samplesPerBlock, const RackSettings& current)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    eq.prepare(sampleRate, samplesPerBlock);

    capacity = std::max(samplesPerBlock, 512);
    dryBuffer.setSize(2, capacity);
    eqBuffer.setSize(2, capacity);
    // A power of two lets alignDry wrap by masking, and the size has to exceed the equaliser's
    // latency or a delayed read would return newer samples.
    dryRingSize = powerOfTwoAbove(std::max(samplesPerBlock, 512) + longestFirLength(sampleRate) / 2 + 263);
    for (auto& r : dryRing)
        r.assign((size_t)dryRingSize, 0.0f);
    for (auto& r : driftRing)
        r.assign(driftRingSize, 0.0f);
    dryWrite = 0;

    onRamp.setLength(onSeconds, sampleRate);
    driftRamp.setLength(driftSeconds, sampleRate);
    tapeRamp.setLength(tapeSeconds, sampleRate);
    compMixRamp.setLength(compMixSeconds, sampleRate);
    driftGate.setLength(driftGateSeconds, sampleRate);
    onRamp.setNow(current.rackOn ? 1.0f : 0.0f);
    // Clearing the flag makes setSettings below jump the ramps to their values instead of gliding
    // from old ones.
    initialised = false;
    reset();
    setSettings(current);
}

// Fixed seeds make the noise start from the same point after each reset, so a run can be repeated.
void MixRack::reseedDrift() noexcept
{
    static constexpr uint32_t seeds[4] = {0x9e3779b9u, 0x1234567u, 0x7654321u, 0xbadf00du};
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = {0.0f, 0.0f, 1.0f, seeds[i]};
}

// Clears audio history but not the ramps or settings. dryWrite can stay where it is, because a
// ring of zeros reads the same from any position.
void MixRack::reset() noexcept
{
    eq.reset();
    for (auto& r : dryRing)
        std::fill(r.begin(), r.end(), 0.0f);
    for (auto& f : filters)
        f.clearState();
    for (auto& r : driftRing)
        std::fill(r.begin(), r.end(), 0.0f);
    driftPos = 0;
    tapeDc = {};
    resetCompressor();
    reseedDrift();
}

void MixRack::setSettings(const RackSettings& incoming) noexcept
{
    const RackSettings s = sanitised(incoming);
    eq.updateDesign(s.eq);
    // Compared before settings is overwritten, so the compressor's state is dropped when the model
    // changes and kept otherwise.
    if (s.compType != settings.compType)
        resetCompressor();
    settings = s;
    onRamp.setTarget(s.rackOn ? 1.0f : 0.0f);
    if (!initialised)
    {
        driftRamp.setNow(s.drift / 100.0f);
        tapeRamp.setNow(s.tape / 100.0f);
        compMixRamp.setNow(s.compMix / 100.0f);
        driftGate.setNow(s.drift > 0.0f ? 1.0f : 0.0f);
        onRamp.setNow(s.rackOn ? 1.0f : 0.0f);
        initialised = true;
    }
    driftRamp.setTarget(s.drift / 100.0f);
    tapeRamp.setTarget(s.tape / 100.0f);
    compMixRamp.setTarget(s.compMix / 100.0f);
}

void MixRack::makeBiquad(RackBiquad& f, int type, double freqHz, double q, double gainDb) const noexcept
{
    // At 48 kHz the upper limit is 21600 Hz, short of Nyquist, where sin(w) and with it alpha
    // would fall to zero.
    const double hz = freqHz < 5.0 ? 5.0 : std::min(freqHz, 0.45 * sampleRate);
    // A is the square root of the linear gain: 12 dB gives about 2, and the peak and shelf forms
    // below reach A * A, about 4.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * pi * hz / sampleRate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * std::max(q, 0.1));
    const double rootA = std::sqrt(A);
    double b0 = 1, b1 = 0, b2 = 0, a0 = 1, a1 = 0, a2 = 0;
    switch (type)
    {
    case 0:
        b0 = b2 = (1.0 - cw) / 2.0;
        b1 = 1.0 - cw;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha;
        break;
    case 1:
        b0 = b2 = (1.0 + cw) / 2.0;
        b1 = -(1.0 + cw);
        a0 = 1.0 + alpha;
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha;
        break;
    case 2:
        b0 = 1.0 + alpha * A;
        b1 = -2.0 * cw;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha / A;
        break;
    case 3:
        b0 = A * ((A + 1) - (A - 1) * cw + 2 * rootA * alpha);
        b1 = 2 * A * ((A - 1) - (A + 1) * cw);
        b2 = A * ((A + 1) - (A - 1) * cw - 2 * rootA * alpha);
        a0 = (A + 1) + (A - 1) * cw + 2 * rootA * alpha;
        a1 = -2 * ((A - 1) + (A + 1) * cw);
        a2 = (A + 1) + (A - 1) * cw - 2 * rootA * alpha;
        break;
    case 4:
        b0 = A * ((A + 1) + (A - 1) * cw + 2 * rootA * alpha);
        b1 = -2 * A * ((A - 1) + (A + 1) * cw);
        b2 = A * ((A + 1) + (A - 1) * cw - 2 * rootA * alpha);
        a0 = (A + 1) - (A - 1) * cw + 2 * rootA * alpha;
        a1 = 2 * ((A - 1) - (A + 1) * cw);
        a2 = (A + 1) - (A - 1) * cw - 2 * rootA * alpha;
        break;
    case 5:
    case 6:
    {
        const double t = std::tan(w / 2.0);
        b0 = type == 5 ? t / (t + 1.0) : 1.0 / (t + 1.0);
        b1 = type == 5 ? t / (t + 1.0) : -1.0 / (t + 1.0);
        a1 = (t - 1.0) / (t + 1.0);
        break;
    }
    default:
        break;
    }
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
    f.active = true;
}

void MixRack::runModule(int moduleId, float* const* channels, int numChannels, int numSamples) noexcept
{
    switch (moduleId)
    {
    case moduleEq:
        // A switched-off equaliser that still reports latency is processed anyway, so its delay
        // keeps matching the dry copy.
        if (settings.eq.model != eqOff || eq.getLatencySamples() >= 1)
            eq.process(channels, numChannels, numSamples);
        else
            eq.skip(channels, numChannels, numSamples);
        break;
    case moduleComp:
        if (settings.compType > 0)
            compress(channels, numChannels, numSamples);
        else
            gainReductionDb.store(0.0f, std::memory_order_relaxed);
        break;
    case moduleTape:
        tape(channels, numChannels, numSamples);
        break;
    case moduleDrift:
        drift(channels, numChannels, numSamples);
        break;
    default:
        break;
    }
}

void MixRack::alignDry(float* const* channels, int numChannels, int numSamples) noexcept
{
    const uint32_t mask = (uint32_t)dryRingSize - 1;
    const uint32_t latency = (uint32_t)eq.getLatencySamples();
    for (int c = 0; c < numChannels; ++c)
    {
        auto& ring = dryRing[c];
        float* dry = dryBuffer.getWritePointer(c);
        for (int i = 0; i < numSamples; ++i)
        {
            // Written before it is read, so zero latency returns the current sample. The unsigned
            // subtraction may wrap below zero and the mask brings it back: with a ring of 8,
            // dryWrite 2 and latency 5, the first read lands on slot 5.
            ring[(dryWrite + (uint32_t)i) & mask] = channels[c][i];
            dry[i] = ring[(dryWrite - latency + (uint32_t)i) & mask];
        }
    }
    dryWrite += (uint32_t)numSamples;
}

void MixRack::feedDriftRings(const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float xL = channels[0][i];
        driftRing[0][(size_t)driftPos] = xL;
        // A mono input fills both rings, leaving neither with old audio.
        driftRing[1][(size_t)driftPos] = numChannels > 1 ? channels[1][i] : xL;
        driftPos = (driftPos + 1) & (driftRingSize - 1);
    }
}

void MixRack::process(juce::AudioBuffer<float>& buffer, int numSamples, bool abDry) noexcept
{
    const int channels = std::min(buffer.getNumChannels(), 2);
    numSamples = std::min(numSamples, buffer.getNumSamples());
    if (channels < 1 || numSamples < 1)
    {
        gainReductionDb.store(0.0f, std::memory_order_relaxed);
        return;
    }
    // Read first, because getWritePointer marks the buffer as no longer cleared.
    const bool silent = buffer.hasBeenCleared();
    // A chunk longer than prepared runs in prepared-size pieces: nothing grows here.
    for (int start = 0; start < numSamples; start += capacity)
    {
        // For mono both pointers refer to channel 0. With capacity 512, 1300 samples run as 512,
        // 512 and 276.
        float* pointers[2] = {buffer.getWritePointer(0, start), buffer.getWritePointer(channels - 1, start)};
        processPiece(pointers, channels, std::min(capacity, numSamples - start), abDry, silent);
    }
}

void MixRack::processPiece(float* const* ch, int nc, int n, bool abDry, bool silent) noexcept
{
    // Without abDry this stays true through a fade-out until the ramp itself reaches zero; abDry
    // bypasses at once and leaves the ramp where it stands.
    const bool active = (onRamp.getCurrent() > 0.0f || onRamp.getTarget() > 0.0f) && !abDry;
    const int latency = eq.getLatencySamples();

    // The dry copy, the equaliser's delay and the drift rings keep taking the input even while the rack
    // passes audio by, so resuming never replays old audio.
    alignDry(ch, nc, n);

    if (!active)
    {
        gainReductionDb.store(0.0f, std::memory_order_relaxed);
        if (latency == 0)
        {
            eq.skip(ch, nc, n);
            feedDriftRings(ch, nc, n);
            return; // untouched
        }
        // The equaliser runs on a scratch copy whose output is dropped, just to keep its history
        // current. The drift rings must take ch before the delayed dry copy overwrites it, and
        // that copy keeps the bypassed sound as late as the equaliser reports.
        float* eqPointers[2] = {eqBuffer.getWritePointer(0), eqBuffer.getWritePointer(1)};
        for (int c = 0; c < nc; ++c)
        {
            if (silent)
                std::fill(eqPointers[c], eqPointers[c] + n, 0.0f);
            else
                std::copy(ch[c], ch[c] + n, eqPointers[c]);
        }
        eq.process(eqPointers, nc, n);
        feedDriftRings(ch, nc, n);
        for (int c = 0; c < nc; ++c)
            std::copy(dryBuffer.getReadPointer(c), dryBuffer.getReadPointer(c) + n, ch[c]);
        return;
    }

    const int* row = moduleOrders()[settings.order];
    for (int k = 0; k < 4; ++k)
        runModule(row[k], ch, nc, n);

    // A NaN or infinity would live on in recursive filter state, so one bad sample clears the
    // history and silences the whole piece on both channels.
    for (int c = 0; c < nc; ++c)
        if (anyNonFinite(ch[c], n))
        {
            reset();
            for (int cc = 0; cc < nc; ++cc)
                std::fill(ch[cc], ch[cc] + n, 0.0f);
            return;
        }

    if (settings.rackOn && !onRamp.isRamping())
        return;
    for (int i = 0; i < n; ++i)
    {
        // Advanced once per sample, outside the channel loop, so both channels share one gain. At
        // 48 kHz the 0.025 s fade takes 1200 steps; if it ends inside the piece, next goes on
        // returning the target.
        const float g = onRamp.next();
        for (int c = 0; c < nc; ++c)
            ch[c][i] = (1.0f - g) * dryBuffer.getReadPointer(c)[i] + g * ch[c][i];
    }
}

} // namespace quorvane::mix

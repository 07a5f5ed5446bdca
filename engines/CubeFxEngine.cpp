/*
 * Renders the cube effects in place, one chunk at a time. Each chunk is first recorded into the
 * history and copied as the dry signal; then the scheduler places slice events and the voices
 * render them from the history onto buses. The input and the event buses are split into bands that
 * run through a lower and an upper chain, and the results are summed with the dry copy. Sample
 * positions counted from writePos are the common clock of history, slices, silence tracking and
 * the FREEZE anchor. Call prepare before process, because it allocates the work buffers and sizes
 * the stages.
 */
#include "CubeFxEngine.h"

#include "processor/dsp/TanhFloat.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
// A linear peak, about -66 dBFS.
constexpr float silenceThreshold = 0.0005f;
constexpr double silenceSeconds = 0.4;
constexpr double freezeLookBackSeconds = 0.6;
constexpr double duckSeconds = 0.006;
constexpr double lowerGateSeconds = 0.002;
constexpr float stutterLevel = 1.1f;
constexpr double outputTrim = 0.85;
constexpr double intensityDipDb = 11.0; // louder effects at mid intensity are pulled back by up to 2.75 dB
} // namespace

// The order matters: reset derives the gate coefficient from the new sample rate, and the band
// split and ramps are set last, without a glide, so that the first chunk starts at the current
// settings.
void CubeFxEngine::prepare(double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = std::max(newBlockSize, 1);

    history.prepare(sharedHistory);
    voices.prepare(blockSize);
    for (auto& b : workBuffers)
    {
        b.setSize(2, blockSize);
        b.clear();
    }
    pressure.prepare(sampleRate, blockSize);
    crystal.prepare(sampleRate, blockSize);
    freezeSpray.prepare(sampleRate);
    drift.prepare(sampleRate);
    crushFoldStage.prepare(sampleRate);
    split.prepare(sampleRate);
    for (auto* r : {&bandBleedGain, &wetGain, &dryGain, &outputGain})
        cubefx::prepareRamp(*r, sampleRate);

    reset();
    updateBandSplit(0);
    updateTargets(true);
}

void CubeFxEngine::reset() noexcept
{
    history.clear();
    history.rewind();
    voices.reset();
    slices.reset();
    writePos = 0;
    silentSamples = 0;
    reanchorAt = -1;
    lowerGate = 1.0f;
    // One-pole step with a 2 ms time constant. At 48 kHz that is 96 samples, so the gate covers
    // about 1% of its remaining distance per sample.
    lowerGateCoeff = (float)(1.0 - std::exp(-1.0 / (lowerGateSeconds * sampleRate)));
    split.reset();
    crushFoldStage.reset();
    pressure.reset();
    crystal.reset();
    freezeSpray.reset();
    drift.reset();
}

void CubeFxEngine::setConfig(const CubeFxConfig& newConfig) noexcept
{
    config = newConfig;
    // Negative while less than 0.6 s has been written: at position 0 and 48 kHz the anchor is
    // -28800.
    freezeAnchor = writePos - (int64_t)(freezeLookBackSeconds * sampleRate);
}

double CubeFxEngine::intensityCurve() const noexcept
{
    // An exponent below 1 lifts the middle of the range a little: intensity 35 gives about 0.389.
    // Both ends stay at 0 and 1.
    return std::pow(std::clamp((double)controls.intensity / 100.0, 0.0, 1.0), 0.9);
}

double CubeFxEngine::effectAmount(int index) const noexcept
{
    if (index < 0 || index >= numCubeFxEffects || !config.slots[index].on)
        return 0.0;
    return intensityCurve() * config.slots[index].amount / 100.0;
}

void CubeFxEngine::updateTargets(bool immediate) noexcept
{
    const double ic = intensityCurve();
    // Runs 0.1 above the curve, so it is still 0.1 at zero intensity and stops at 1 once the curve
    // reaches 0.9.
    const double w = std::min(ic + 0.1, 1.0);

    crushFoldStage.setTargets(effectAmount(fxCrush), effectAmount(fxFold), ic, w, immediate);
    pressure.setTargets(effectAmount(fxPressure), ic, immediate);
    crystal.setTargets(effectAmount(fxCrystal), immediate);
    freezeSpray.setTargets(effectAmount(fxFreeze), effectAmount(fxSpray), immediate);
    drift.setTargets(effectAmount(fxDrift), immediate);

    // Full bleed adds the opposite band at 0.8, not at unity.
    cubefx::setRamp(bandBleedGain, config.bandBleed / 100.0 * 0.8, immediate);
    const double mix = controls.mix / 100.0;
    cubefx::setRamp(wetGain, controls.dryOnly ? 0.0 : mix, immediate);
    cubefx::setRamp(dryGain, controls.dryOnly ? 1.0 : 1.0 - mix, immediate);

    const double p = std::clamp(controls.intensity / 100.0, 0.0, 1.0);
    // The dip is a parabola over the plain intensity, zero at both ends: intensity 35 gives 11 x
    // 0.35 x 0.65, about 2.5 dB. The dry comparison skips it.
    const double db = controls.outDb - (controls.dryOnly ? 0.0 : intensityDipDb * p * (1.0 - p));
    // From -100 dB down the gain is exactly zero. At 0 dB and intensity 35 it is about 0.85 x 0.75
    // = 0.64.
    cubefx::setRamp(outputGain, db <= -100.0 ? 0.0 : outputTrim * std::pow(10.0, db / 20.0), immediate);
}

void CubeFxEngine::updateBandSplit(int glideLength) noexcept
{
    split.update(config.splitHz, config.splitUpOctaves, config.splitDownOctaves, glideLength);
}

// Silence is counted in whole chunks, so one loud sample makes the chunk count as sound. Example
// at 48 kHz: if sound returns in the chunk at 100000 after more than 19200 silent samples, the
// move is due at 128800 and sets the anchor to 100000.
void CubeFxEngine::trackSilence(int64_t t0, int n, float peak) noexcept
{
    const auto silenceLimit = (int64_t)(silenceSeconds * sampleRate);
    const auto lookBack = (int64_t)(freezeLookBackSeconds * sampleRate);
    if (peak < silenceThreshold)
        silentSamples += n;
    else
    {
        // Must be tested before the counter is cleared below. A second return before the move is
        // due replaces the pending one.
        if (silentSamples > silenceLimit)
            reanchorAt = t0 + lookBack;
        silentSamples = 0;
    }
    // 0.6 s after the sound came back, FREEZE moves to the chunk where it returned.
    if (reanchorAt >= 0 && t0 + n >= reanchorAt)
    {
        freezeAnchor = reanchorAt - lookBack;
        reanchorAt = -1;
    }
}

void CubeFxEngine::splitBands(int64_t t0, int n) noexcept
{
    const double duckLength = duckSeconds * sampleRate;
    const float* const event[2] = {voices.bus(6), voices.bus(7)};
    float* const* dry = work(dryCopy);
    float* const* lower = work(lowerPath);
    float* const* upper = work(upperPath);
    float* const* pass = work(passBands);

    for (int i = 0; i < n; ++i)
    {
        const int64_t t = t0 + i;
        float d = 1.0f;
        const auto& duck = slices.duck.at(t);
        // Fades the input out over 6 ms from the start of the duck and back in over its last 6 ms.
        // At 48 kHz, for a duck of 1000 samples, the level is 0.5 at sample 144, 0 from 288 to 712
        // and 0.5 again at 856. A duck shorter than 576 samples never gets down to 0.
        if (duck.contains(t))
            d = (float)std::clamp(std::max(1.0 - (double)(duck.end - t) / duckLength,
                                           1.0 - (double)(t - duck.start) / duckLength),
                                  0.0, 1.0);
        // Taken once per sample, outside the channel loop, so both channels get the same value and
        // the ramp keeps its length.
        const float bleed = bandBleedGain.getNextValue();
        for (int ch = 0; ch < 2; ++ch)
        {
            // The event buses join after the duck and before the split, so events keep their level
            // and still pass through the band effects.
            const float x = d * dry[ch][i] + event[ch][i];
            const auto bands = split.split(ch, x);
            // The outer bands skip both effect chains and return in writeOutput.
            pass[ch][i] = bands.top + bands.bottom;
            lower[ch][i] = bands.lower + bleed * bands.upper;
            upper[ch][i] = bands.upper + bleed * bands.lower;
        }
    }
}

void CubeFxEngine::renderLowerPath(int64_t t0, int n) noexcept
{
    const float* const stutter[2] = {voices.bus(4), voices.bus(5)};
    float* const* lower = work(lowerPath);
    float* const* driven = work(scratch);
    // A silent stutter bus through a resting band is +0 throughout, what the band would have given.
    const bool stutterSilent = split.stutterBandRests() && cubefx::allPositiveZeros(stutter[0], n) &&
                               cubefx::allPositiveZeros(stutter[1], n);

    for (int i = 0; i < n; ++i)
    {
        const float g = slices.stutterMute.at(t0 + i).contains(t0 + i) ? 0.0f : 1.0f;
        // Smoothing turns the on/off mute into a short fade. The gate is a member, so a fade
        // carries on across chunk borders.
        lowerGate += (g - lowerGate) * lowerGateCoeff;
        const auto frame = crushFoldStage.next();
        const float drive = pressure.nextDrive();
        for (int ch = 0; ch < 2; ++ch)
        {
            const float s = stutterSilent ? 0.0f : split.stutterBand(ch, stutter[ch][i]);
            // The gate acts on the live band alone; the stutter slices are added after it and stay
            // audible while the band is muted.
            const float y = crushFoldStage.process(ch, lowerGate * lower[ch][i] + stutterLevel * s, frame);
            lower[ch][i] = y;
            driven[ch][i] = 3.0f * drive * y;
        }
    }
    // Saturated in one pass, four samples at a time.
    tanhInPlace(driven[0], n);
    tanhInPlace(driven[1], n);
    pressure.process(lower, driven, work(roomWet), n, effectAmount(fxPressure));
}

void CubeFxEngine::writeOutput(juce::AudioBuffer<float>& buffer, int n) noexcept
{
    float* const* lower = work(lowerPath);
    float* const* upper = work(upperPath);
    float* const* pass = work(passBands);
    float* const* dry = work(dryCopy);
    const bool mono = buffer.getNumChannels() == 1;
    float* outL = buffer.getWritePointer(0);
    float* outR = mono ? nullptr : buffer.getWritePointer(1);

    for (int i = 0; i < n; ++i)
    {
        const float wet = wetGain.getNextValue();
        const float dryLevel = dryGain.getNextValue();
        const float gain = outputGain.getNextValue();
        // The dry part is the copy taken before ducking and splitting, and it shares the output
        // gain with the wet sum.
        const float l = ((lower[0][i] + upper[0][i] + pass[0][i]) * wet + dryLevel * dry[0][i]) * gain;
        const float r = ((lower[1][i] + upper[1][i] + pass[1][i]) * wet + dryLevel * dry[1][i]) * gain;
        // Averaging keeps the level of a mono signal whose two sides are equal.
        if (mono)
            outL[i] = 0.5f * (l + r);
        else
        {
            outL[i] = l;
            outR[i] = r;
        }
    }
}

void CubeFxEngine::process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept
{
    const int n = buffer.getNumSamples();
    // A rejected chunk leaves before writePos moves, so the engine's clock does not advance for
    // it.
    if (n == 0 || buffer.getNumChannels() == 0 || n > blockSize || !history.isPrepared())
        return;

    // Record the chunk; a mono buffer counts as identical left and right.
    const int64_t t0 = writePos;
    const float* inL = buffer.getReadPointer(0);
    const float* inR = buffer.getReadPointer(buffer.getNumChannels() > 1 ? 1 : 0);
    float* const* dry = work(dryCopy);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The whole chunk is in the history before the voices render, and the dry copy is taken
        // before writeOutput overwrites the buffer.
        history.write(t0 + i, inL[i], inR[i]);
        dry[0][i] = inL[i];
        dry[1][i] = inR[i];
        peak = std::max({peak, std::abs(inL[i]), std::abs(inR[i])});
    }
    writePos = t0 + n;

    // Runs ahead of the scheduler, which receives the silence count and the anchor updated here.
    trackSilence(t0, n, peak);
    updateBandSplit(n);
    updateTargets(false);

    cubefx::ScheduleContext context;
    context.sampleRate = sampleRate;
    context.intensityCurve = intensityCurve();
    for (int i = 0; i < numCubeFxEffects; ++i)
        context.amounts[(size_t)i] = effectAmount(i);
    context.config = &config;
    context.dryOnly = controls.dryOnly;
    context.silentSamples = silentSamples;
    // Has to come before splitBands, renderLowerPath and drift, which read the duck, stutterMute
    // and dip intervals of the scheduler for this same chunk.
    slices.schedule(t0, n, position, context, freezeAnchor, rng, voices);
    // Voices render from the chunk's first sample, the time base their start times were scheduled on.
    voices.render(history, t0, n);

    splitBands(t0, n);
    renderLowerPath(t0, n);

    crystal.process(work(upperPath), work(crystalWet), n, effectAmount(fxCrystal));

    // Buses 0 to 3 feed the upper chain as two stereo pairs; 4 and 5 carry the stutter and 6 and 7
    // the events added to the input.
    const cubefx::FreezeSprayStage::Grains grains{{voices.bus(0), voices.bus(1)},
                                                  {voices.bus(2), voices.bus(3)}};
    freezeSpray.process(work(upperPath), work(crystalWet), work(scratch), grains, split, n, silentSamples,
                        effectAmount(fxFreeze));

    // Last stage of the upper chain. The scratch buffer is free again here, as its driven copy of
    // the lower band was needed only inside renderLowerPath.
    drift.process(work(upperPath), work(scratch), n, t0, slices.dip, controls.conditioningOn);

    // With dryOnly the stages above still run and only the wet gain goes to zero, so their state
    // keeps moving during the comparison.
    writeOutput(buffer, n);
}

} // namespace quorvane

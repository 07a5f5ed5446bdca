/*
 * Decides, chunk by chunk, which slices of the recorded input start when, and hands them to the
 * voice pool. schedule runs SPRAY and FREEZE on free-running clocks, STUTTER and WARP or REVERSE
 * on sixteenth steps, and DRIFT drop-outs on a clock of their own. Next times and the last fired
 * step persist between calls, so the chunk size does not set the rhythm. Besides voices it leaves
 * windows in stutterMute, duck and dip. All choices draw from one shared rng, so adding, dropping
 * or reordering a draw changes every later one.
 */
#include "SliceScheduler.h"

#include "processor/dsp/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr double minTempo = 20.0;
constexpr double stepEpsilon = 1e-9;

int64_t trunc64(double x) noexcept
{
    return (int64_t)x;
}
} // namespace

void SliceScheduler::reset() noexcept
{
    nextSprayTime = nextFreezeTime = nextDipTime = 0.0;
    lastStep = -1;
    stepsSynced = false;
    nextEventTime = 0;
    stutterMute.clear();
    duck.clear();
    dip.clear();
}

void SliceScheduler::schedule(int64_t t0, int n, const BlockPosition& position, const ScheduleContext& c,
                              int64_t& freezeAnchor, Lcg48& rng, SliceVoicePool& pool) noexcept
{
    const double sr = c.sampleRate;
    const auto tEnd = (double)(t0 + n);
    const double tempo = position.bpm >= minTempo ? position.bpm : minTempo; // also catches NaN
    // At 120 BPM and 48 kHz a sixteenth is 6000 samples. The floor of one sample keeps the
    // divisions below finite at absurd tempos.
    const double stepSamples = std::max(sr * 60.0 / tempo * 0.25, 1.0);

    // SPRAY grains at random intervals that shorten as the amount grows.
    const double aS = c.amounts[fxSpray];
    // Time that was skipped is dropped, so a gap between chunks does not release a burst of
    // overdue grains.
    nextSprayTime = std::max(nextSprayTime, (double)t0);
    while (nextSprayTime < tEnd)
    {
        // At zero amount the clock still ticks every 50 ms without drawing, so SPRAY starts soon
        // after it is raised. At amount 1 a draw of 0.6 gives 1.0 / 50, or 20 ms.
        double interval = 0.05;
        if (aS > 0.0)
        {
            startSprayGrain(trunc64(nextSprayTime), aS, c, rng, pool);
            interval = (rng.next() + 0.4) / (5.0 + 45.0 * aS);
        }
        nextSprayTime += sr * interval;
    }

    // FREEZE grains every 55 ms while the input has not been silent for 2 s.
    const double aF = c.amounts[fxFreeze];
    nextFreezeTime = std::max(nextFreezeTime, (double)t0);
    while (nextFreezeTime < tEnd)
    {
        if (aF > 0.0 && c.silentSamples < trunc64(2.0 * sr))
            startFreezeGrain(trunc64(nextFreezeTime), c, freezeAnchor, rng, pool);
        nextFreezeTime += 0.055 * sr;
    }

    // Sixteenth steps, on the musical grid when a position is known.
    int64_t first = 0;
    double offset = 0.0;
    if (position.ppqValid && beatgrid::isSaneBeat(position.ppq))
    {
        const double p = position.ppq * 4.0;
        first = beatgrid::ceilIndex(p - stepEpsilon);
        // At 6000 samples per step, ppq 2.1 is step 8.4, so step 9 falls 0.6 x 6000 = 3600 samples
        // into the chunk. The epsilon lets a position a hair past a step still count as on it; the
        // tiny negative offset then truncates to 0.
        offset = ((double)first - p) * stepSamples;
    }
    else
    {
        // Without a position the sample clock is the grid: t0 = 10000 with 6000-sample steps gives
        // step 2 at offset 2000.
        first = beatgrid::ceilIndex((double)t0 / stepSamples - stepEpsilon);
        offset = (double)first * stepSamples - (double)t0;
    }
    // A flag, not a negative mark: steps before beat 0 (a count-in) are negative and fire like any other.
    if (!stepsSynced || first < lastStep - 1)
        lastStep = first - 1; // a fresh start, or the position jumped back: fire from here
    stepsSynced = true;
    // A chunk holds at most n / stepSamples + 1 boundaries; the count also ends the loop where a
    // rounding offset would stop moving.
    const int64_t maxSteps = (int64_t)(n / stepSamples) + 2;
    // A boundary that rounding puts into two neighbouring chunks is met twice but fires once,
    // since lastStep outlives the chunk.
    int64_t step = first;
    for (int64_t k = 0; offset < n && k < maxSteps; ++k, ++step, offset += stepSamples)
        if (step > lastStep)
        {
            triggerStep(t0 + trunc64(offset), step, stepSamples, c, rng, pool);
            lastStep = step;
        }

    // DRIFT drop-outs, one chance every 180 ms.
    const double aD = c.amounts[fxDrift];
    nextDipTime = std::max(nextDipTime, (double)t0);
    while (nextDipTime < tEnd)
    {
        if (aD > 0.0 && rng.next() < 0.35 * aD)
        {
            const int64_t start = trunc64(nextDipTime);
            const int64_t end = start + trunc64((0.05 + 0.18 * rng.next()) * sr);
            // The dip deepens with intensity: a curve of 0.5 gives 1 - 0.97 x 0.65, about 0.37,
            // and from about 0.77 upwards the level stays at 0.03.
            dip.set({start, end, (float)(1.0 - 0.97 * std::min(1.3 * c.intensityCurve, 1.0))});
        }
        nextDipTime += 0.18 * sr;
    }
}

void SliceScheduler::startSprayGrain(int64_t time, double aS, const ScheduleContext& c, Lcg48& rng,
                                     SliceVoicePool& pool) noexcept
{
    const double sr = c.sampleRate;
    SliceVoice v;
    v.kind = SliceVoice::spray;
    v.start = time;
    v.length = (int32_t)((0.04 + rng.next() * (0.06 + 0.3 * aS)) * sr);
    // The clamp keeps a draw at the very top of the range inside the three rates.
    v.rate = v.endRate = c.config->sprayRates[std::min((int)(3.0 * rng.next()), 2)];
    v.reverse = c.config->reverseChance > rng.next();
    const double span = v.length * v.rate;
    // Counting the whole span into the distance makes the stretch end at least 64 samples before
    // the grain starts, even at rates above 1. With 4800 samples at rate 2 and a draw of 0, it
    // runs from time - 9664 to time - 64.
    const double back = rng.next() * 1.2 * sr + span + 64.0;
    v.readPos =
        (double)time - back + (v.reverse ? span : 0.0); // a reversed grain starts at the stretch's end
    v.pan = (float)((2.0 * rng.next() - 1.0) * 0.95);
    v.gain = 0.55f;
    v.fade = (float)(v.length * 0.45);
    v.envelope = SliceVoice::linearFades;
    pool.start(v);
}

void SliceScheduler::startFreezeGrain(int64_t time, const ScheduleContext& c, int64_t& freezeAnchor,
                                      Lcg48& rng, SliceVoicePool& pool) noexcept
{
    const double sr = c.sampleRate;
    // The anchor is held between grains, so they keep replaying the same moment within 20 ms
    // either way. A negative anchor asks for a new one. At 48 kHz a held anchor is replaced after
    // 1048576 - 96000 samples, roughly 20 s.
    if (freezeAnchor < 0 || time - freezeAnchor > HistoryRing::size - trunc64(2.0 * sr))
        freezeAnchor = time - trunc64(0.6 * sr); // the anchor would soon leave the history

    SliceVoice v;
    v.kind = SliceVoice::freeze;
    v.start = time;
    v.length = (int32_t)((0.22 + 0.3 * rng.next()) * sr);
    v.readPos = (double)freezeAnchor + (rng.next() - 0.5) * 0.04 * sr;
    v.rate = v.endRate = c.config->freezeRate;
    // Fast grains could run past what is recorded. At 48 kHz, 24000 samples at rate 2 span 48000,
    // but a fresh anchor lies only 28800 back, so the start moves to time - 48064.
    if (v.readPos + v.length * v.rate > (double)time)
        v.readPos = (double)time - v.length * v.rate - 64.0;
    v.pan = (float)((2.0 * rng.next() - 1.0) * 0.6);
    v.gain = 0.32f;
    v.fade = (float)(v.length * 0.45);
    v.envelope = SliceVoice::linearFades;
    pool.start(v);
}

void SliceScheduler::triggerStep(int64_t time, int64_t step, double stepSamples, const ScheduleContext& c,
                                 Lcg48& rng, SliceVoicePool& pool) noexcept
{
    const int slot = beatgrid::stepOfBar(step);
    triggerStutter(time, slot, stepSamples, c, rng, pool);
    triggerEvent(time, slot, stepSamples, c, rng, pool);
}

void SliceScheduler::triggerStutter(int64_t time, int slot, double x, const ScheduleContext& c, Lcg48& rng,
                                    SliceVoicePool& pool) noexcept
{
    const double amount = c.amounts[fxStutter];
    if (amount <= 0.0 || c.config->stutterSteps[slot] == 0)
        return;
    // Intensity and amount multiply: at 0.5 each the chance is 0.625 x 0.7, about 0.44, on each
    // enabled step.
    if (!(rng.next() < (0.25 + 0.75 * c.intensityCurve) * (0.4 + 0.6 * amount)))
        return;

    stutterMute.set({time, time + trunc64(x), 0.0f});
    const double back = rng.next() < 0.5f ? 1.0 : 2.0;
    const bool reversed = c.config->reverseChance + 0.25 > rng.next();
    const double rate = 0.5 * amount > rng.next() ? 0.5 : 1.0;
    int count = 1;
    // Above half amount the step stays whole in 40% of cases and splits into two or four in 30%
    // each.
    if (amount > 0.5 && rng.next() < 0.6f)
        count = rng.next() < 0.5f ? 2 : 4;

    const double u = x / count;
    // Every piece reads from this same point, which makes the repeat. A 6000-sample step in four
    // starts pieces at 0, 1500, 3000 and 4500, all playing the same 1500 samples. Going at least
    // one full step back keeps the read from passing time.
    const int64_t source = time - trunc64(back * x);
    for (int j = 0; j < count; ++j)
    {
        SliceVoice v;
        v.kind = SliceVoice::stutter;
        v.start = time + trunc64(j * u);
        v.length = (int32_t)u;
        v.rate = v.endRate = rate;
        v.reverse = reversed;
        v.readPos = reversed ? (double)source + u * rate : (double)source;
        v.gain = 1.0f;
        v.fade = (float)(0.004 * c.sampleRate);
        v.envelope = SliceVoice::sliceFades;
        v.pan = (float)((2.0 * rng.next() - 1.0) * 0.3);
        pool.start(v);
    }
}

void SliceScheduler::triggerEvent(int64_t time, int slot, double x, const ScheduleContext& c, Lcg48& rng,
                                  SliceVoicePool& pool) noexcept
{
    const double dW = c.amounts[fxWarp];
    const double dR = c.amounts[fxReverse];
    // Events never overlap: a new one waits until the last has ended. warpSteps gates REVERSE as
    // well as WARP.
    if ((dW <= 0.0 && dR <= 0.0) || c.dryOnly || time < nextEventTime || c.config->warpSteps[slot] == 0)
        return;

    bool warp = dW > 0.0;
    // With both raised, the amounts set the odds: 0.6 against 0.2 picks WARP three times in four.
    if (dW > 0.0 && dR > 0.0)
        warp = dW / (dW + dR) > rng.next();
    const double d = warp ? dW : dR;
    if (!(rng.next() < (0.35 + 0.65 * c.intensityCurve) * (0.3 + 0.6 * d)))
        return;

    static constexpr int warpSixteenths[5] = {4, 8, 4, 2, 8};
    static constexpr int reverseSixteenths[5] = {2, 4, 2, 8, 4};
    const int shift = c.config->warpLengthShift;
    const int j = (int)std::floor(3.0 * rng.next());
    // The double modulo keeps negative shifts in range: shift -2 with j = 0 gives index 3, two
    // sixteenths for WARP or eight for REVERSE.
    const int index = (((j + shift) % 5) + 5) % 5;
    const auto length = trunc64((warp ? warpSixteenths : reverseSixteenths)[index] * x);

    const double sr = c.sampleRate;
    SliceVoice v;
    v.kind = SliceVoice::event;
    v.start = time;
    v.length = (int32_t)std::min<int64_t>(length, INT32_MAX);
    v.gain = 1.0f;
    v.fade = (float)(0.006 * sr);
    v.pan = 0.0f;
    v.envelope = SliceVoice::linearFades;
    const double L = (double)v.length;

    if (!warp)
    {
        // Plays the last L samples backwards from now.
        v.reverse = true;
        v.rate = v.endRate = 1.0;
        v.readPos = (double)time;
        v.envelope = rng.next() < 0.5f ? SliceVoice::swell : SliceVoice::linearFades;
    }
    else
    {
        // The shift fixes the usual mode and 30% of events take the next one, so shift 1 mostly
        // spins up and sometimes plays at half speed.
        const int mode = (((shift + (rng.next() < 0.3f ? 1 : 0)) % 4) + 4) % 4;
        switch (mode)
        {
        case 0: // tape stop
            v.glide = true;
            v.envelope = SliceVoice::holdThenFade;
            v.rate = 1.0;
            // A higher amount stops the tape further: the end rate is 0.25 at 0.5 and reaches its
            // floor of 0.05 at 1.
            v.endRate = std::max(0.45 - 0.4 * d, 0.05);
            v.glideSamples = 0.95 * L;
            v.readPos = (double)time - 0.002 * sr;
            break;
        case 1: // spin-up
            v.glide = true;
            v.rate = 0.1;
            v.endRate = 1.0;
            v.glideSamples = 0.8 * L;
            v.readPos = (double)time - 0.2 * L;
            break;
        case 2: // half speed
            v.rate = v.endRate = 0.5;
            v.readPos = (double)time - 0.002 * sr;
            break;
        default: // double speed, catching up with the present at its end
            v.rate = v.endRate = 2.0;
            // With L = 12000 the read runs from time - 24000 up to time, so it needs only input
            // from before the event.
            v.readPos = (double)time - 2.0 * L;
            break;
        }
    }

    pool.start(v);
    // The duck window spans exactly the voice's length, and blocking new events until then keeps
    // one from replacing it midway.
    duck.set({time, time + v.length, 0.0f});
    nextEventTime = time + v.length;
}

} // namespace quorvane::cubefx

/*
 * Filters the FREEZE and SPRAY grains, mixes them with the crystal return into the ducked upper
 * path, and turns a copy of the FREEZE part into a long reverb in freezeWet. The mix comes first
 * because the reverb then overwrites that copy in place. Ramps, presence gate and the idle count
 * carry over between chunks, and the idle count decides whether the reverb runs at all.
 */
#include "FreezeSprayStage.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr double tailSeconds = 6.5;
constexpr double presenceSilenceSeconds = 0.4;
constexpr double fadeStartSeconds = 3.0;
constexpr double fadeSeconds = 2.0;
} // namespace

void FreezeSprayStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    reverb.prepare(sampleRate, 16.0, 4200.0, 0.06f);
    for (auto* r : {&freezeLevel, &freezeDuck, &sprayLevel})
        prepareRamp(*r, sampleRate);
    reset();
}

void FreezeSprayStage::reset() noexcept
{
    presenceGate = 1.0f;
    reverb.clear();
    // Starting at the limit keeps the reverb off until FREEZE is first raised.
    idle = (int64_t)(tailSeconds * sampleRate);
    cleared = true;
}

void FreezeSprayStage::setTargets(double aFreeze, double aSpray, bool immediate) noexcept
{
    setRamp(freezeLevel, 1.6 * aFreeze, immediate);
    setRamp(freezeDuck, 1.0 - 0.75 * aFreeze, immediate);
    setRamp(sprayLevel, 1.8 * aSpray, immediate);
}

void FreezeSprayStage::process(float* const upper[2], const float* const crystalWet[2],
                               float* const freezeWet[2], const Grains& grains, BandSplit& split, int n,
                               int64_t silentSamples, double aFreeze) noexcept
{
    // Grains fade in quickly when sound is present and out slowly after 0.4 s of silence.
    const float target = silentSamples <= (int64_t)(presenceSilenceSeconds * sampleRate) ? 1.0f : 0.0f;
    const double k =
        target > presenceGate ? std::exp(-1.0 / (0.02 * sampleRate)) : std::exp(-1.0 / (0.6 * sampleRate));
    const auto step = (float)(1.0 - k);
    // Silent grains through a resting band are +0 throughout, what the band would have given.
    const auto silent = [n](const float* const bus[2])
    { return allPositiveZeros(bus[0], n) && allPositiveZeros(bus[1], n); };
    // Both conditions are needed: a band that is not at rest still rings after its grains stop,
    // and skipping it would cut that off.
    const bool freezeSilent = split.freezeBandRests() && silent(grains.freeze);
    const bool spraySilent = split.sprayBandRests() && silent(grains.spray);

    for (int i = 0; i < n; ++i)
    {
        presenceGate += (target - presenceGate) * step;
        const float level = freezeLevel.getNextValue();
        const float duck = freezeDuck.getNextValue();
        const float spray = sprayLevel.getNextValue();
        for (int ch = 0; ch < 2; ++ch)
        {
            const float frozen = freezeSilent ? 0.0f : split.freezeBand(ch, grains.freeze[ch][i]);
            const float sprayed = spraySilent ? 0.0f : split.sprayBand(ch, grains.spray[ch][i]);
            // Only FREEZE passes the presence gate; SPRAY grains keep their level through silence.
            const float f = level * frozen * presenceGate;
            freezeWet[ch][i] = f;
            upper[ch][i] = duck * upper[ch][i] + 1.1f * crystalWet[ch][i] + f + spray * sprayed;
        }
    }

    // The reverb runs on for 6.5 s after the amount returns to zero, long enough for the 30 ms
    // level ramp and the tail.
    idle = aFreeze > 0.0 ? 0 : idle + n;
    if (idle < (int64_t)(tailSeconds * sampleRate))
    {
        reverb.process(freezeWet[0], freezeWet[1], n);
        cleared = false;
        // The tail fades out between 3 s and 5 s of input silence.
        const double b = (double)silentSamples - n - fadeStartSeconds * sampleRate;
        if (b + n > 0.0)
        {
            for (int i = 0; i < n; ++i)
            {
                // The fade is placed per sample, taking silentSamples as the count at the chunk's
                // end. At 44.1 kHz with 176400 silent samples and n = 100, b is 44000 and the
                // first gain is 1 - 44000 / 88200, about 0.5.
                const auto g = (float)std::clamp(1.0 - (i + b) / (fadeSeconds * sampleRate), 0.0, 1.0);
                freezeWet[0][i] *= g;
                freezeWet[1][i] *= g;
            }
            // Faded out completely: drop what is left of the tail, so it cannot jump back when sound returns.
            if (b + n - 1 >= fadeSeconds * sampleRate)
                reverb.clear();
        }
    }
    else
    {
        // Clears once per tail, not in every idle chunk.
        if (!cleared)
            reverb.clear();
        cleared = true;
        for (int ch = 0; ch < 2; ++ch)
            std::fill(freezeWet[ch], freezeWet[ch] + n, 0.0f);
    }
}

} // namespace quorvane::cubefx

#pragma once

#include "SliceVoicePool.h"
#include "TimeWindow.h"
#include "processor/cube/CubeFxConfig.h"
#include "processor/dsp/BlockPosition.h"
#include "processor/dsp/Lcg48.h"

#include <array>
#include <cstdint>

namespace quorvane::cubefx
{

// What the scheduler reads of the engine for one chunk.
struct ScheduleContext
{
    double sampleRate = 44100.0;
    double intensityCurve = 0.0;
    std::array<double, numCubeFxEffects> amounts{};
    const CubeFxConfig* config = nullptr;
    bool dryOnly = false;
    int64_t silentSamples = 0;
};

// Clocks and windows of the time-based effects: SPRAY and FREEZE grains, the sixteenth-step grid of STUTTER,
// WARP and REVERSE, and DRIFT's drop-outs. Every random choice is drawn from the engine's one stream in a
// fixed order, so equal input gives equal events.
class SliceScheduler
{
public:
    void reset() noexcept;

    // Starts the voices and events that fall in the samples t0 .. t0 + n - 1.
    void schedule(int64_t t0, int n, const BlockPosition& position, const ScheduleContext& context,
                  int64_t& freezeAnchor, Lcg48& rng, SliceVoicePool& pool) noexcept;

    // Windows the signal stages read, sample by sample.
    ScheduledWindow stutterMute; // the live lower band is muted while a STUTTER slice replaces it
    ScheduledWindow duck;        // the live input fades out for a WARP or REVERSE event
    ScheduledWindow dip;         // a DRIFT drop-out, at the window's level

    int64_t getLastStep() const noexcept { return lastStep; }
    int64_t getNextEventTime() const noexcept { return nextEventTime; }

private:
    void startSprayGrain(int64_t time, double amount, const ScheduleContext& c, Lcg48& rng,
                         SliceVoicePool& pool) noexcept;
    void startFreezeGrain(int64_t time, const ScheduleContext& c, int64_t& freezeAnchor, Lcg48& rng,
                          SliceVoicePool& pool) noexcept;
    void triggerStep(int64_t time, int64_t step, double stepSamples, const ScheduleContext& c, Lcg48& rng,
                     SliceVoicePool& pool) noexcept;
    void triggerStutter(int64_t time, int slot, double stepSamples, const ScheduleContext& c, Lcg48& rng,
                        SliceVoicePool& pool) noexcept;
    void triggerEvent(int64_t time, int slot, double stepSamples, const ScheduleContext& c, Lcg48& rng,
                      SliceVoicePool& pool) noexcept;

    double nextSprayTime = 0.0, nextFreezeTime = 0.0, nextDipTime = 0.0;
    int64_t lastStep = -1;
    bool stepsSynced = false; // false until the first chunk after reset has set lastStep
    int64_t nextEventTime = 0;
};

} // namespace quorvane::cubefx

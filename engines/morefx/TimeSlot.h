/*
 * Records each sample into a shared history and, on steps that have a fill, crossfades to a
 * delayed read of it. Neighbouring steps with the same fill form one run, and the time since the
 * start of that run decides which past moment is heard. reset and inactive steps forget the run,
 * so the next active step searches for its bounds again.
 */
#pragma once

#include "BeatClock.h"
#include "HistoryRing.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// TIME: per-step fills that replay the recent past (slower, reversed, looped, stopped or faster).
class TimeSlot
{
public:
    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        edgeRamp = 0.003 * sampleRate;
    }
    void reset() noexcept
    {
        lastRunStep = -1;
        runStart = runEnd = 0;
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        std::copy(std::begin(config.timeFills), std::end(config.timeFills), std::begin(fills));
        oddBarsOnly = config.timeOddBarsOnly;
    }

    // Records the input into the history, then replaces it by the fill of the current step.
    void process(float& left, float& right, float lv, const SampleBeat& beat, double sixteenth,
                 HistoryRing& history) noexcept
    {
        history.write(left, right);
        const int fill = fills[beat.step];
        if (lv <= silentLevel || fill == 0 || (oddBarsOnly && !beat.oddBar()))
        {
            lastRunStep = -1;
            return;
        }

        if (beat.step != lastRunStep)
        {
            lastRunStep = beat.step;
            // Widens the run in both directions within the 16 steps, without wrapping round. If
            // steps 4 to 6 share a fill, entering at any of them gives a run from 4 to 6, three
            // sixteenths long.
            runStart = runEnd = beat.step;
            while (runStart > 0 && fills[runStart - 1] == fill)
                --runStart;
            while (runEnd < 15 && fills[runEnd + 1] == fill)
                ++runEnd;
        }

        const double s = sixteenth;
        // Both t and a count samples from the start of the run: t is now, a is the moment to be
        // heard, and negative values of a lie before the run.
        const double t = std::max((beat.p16 - runStart) * s, 0.0);
        const double runLength = (runEnd - runStart + 1) * s;
        double fade = std::min({1.0, t / edgeRamp, (runLength - t) / edgeRamp});
        double d = 1.0;
        double a;
        switch (fill)
        {
        case 1:
            // Half speed: 1000 samples into the run, the sound from sample 500 is heard.
            a = t / 2.0;
            break;
        case 2:
            // Backwards from the start of the run, so the delay grows by two samples per sample.
            a = -t;
            break;
        case 3:
        case 4:
        {
            const double loop = fill == 3 ? s : s / 2.0;
            const double within = std::fmod(t, loop);
            // Repeats the stretch just before the run. With a loop of 6000 and t = 7000, within is
            // 1000, a is -5000 and the delay is 12000.
            a = within - loop;
            fade = std::min({fade, (loop - within) / edgeRamp, within / edgeRamp});
            break;
        }
        case 5:
            // The speed falls linearly from 1 to 0 over the run, like a stopping tape, and a ends
            // at half the run length.
            a = t - t * t / (2.0 * runLength);
            d = std::sqrt(std::max(1.0 - t / runLength, 0.0));
            break;
        case 6:
            a = t / 4.0;
            break;
        default:
            // Double speed: starts one run length in the past and catches up with the present
            // exactly at the end.
            a = 2.0 * t - runLength;
            break;
        }

        const double delay = std::clamp(t - a, 1.0, (double)(history.size() - 3));
        // Stays dry while the history is shorter than the delay. The wet share reaches its full
        // value at a level of 0.625.
        const float w =
            delay > history.recordedCount() ? 0.0f : std::min(1.6f * lv, 1.0f) * (float)std::max(fade, 0.0);
        const float gain = (float)d * w;
        left = history.read(0, delay) * gain + (1.0f - w) * left;
        right = history.read(1, delay) * gain + (1.0f - w) * right;
    }

private:
    uint8_t fills[16] = {};
    bool oddBarsOnly = false;
    int lastRunStep = -1;
    int runStart = 0, runEnd = 0;
    double sampleRate = 44100.0;
    double edgeRamp = 132.3;
};

} // namespace quorvane::morefx

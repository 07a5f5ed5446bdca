#pragma once

#include "processor/dsp/BeatGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvane::morefx
{

// Where one sample sits on the beat grid: bars of 4 beats, sixteenth steps 0..15.
struct SampleBeat
{
    double beatPos = 0.0;
    int64_t bar = 0;
    double p16 = 0.0; // position within the bar in sixteenths, 0 <= p16 < 16
    int step = 0;     // min(trunc(p16), 15)

    bool oddBar() const noexcept { return bar % 2 != 0; }
};

// The chunk's beat clock: a tempo below 20 BPM counts as 20.
struct BeatClock
{
    double samplesPerBeat = 0.0;
    double sixteenth = 0.0;
    double firstBeat = 0.0;

    BeatClock() = default;
    BeatClock(double sampleRate, double bpm, double ppq) noexcept
        : samplesPerBeat(sampleRate * 60.0 / std::max(bpm, 20.0)), sixteenth(samplesPerBeat / 4.0),
          firstBeat(ppq)
    {
    }

    double beatAt(int sample) const noexcept { return firstBeat + sample / samplesPerBeat; }

    SampleBeat at(int sample) const noexcept
    {
        SampleBeat b;
        b.beatPos = beatAt(sample);
        b.bar = beatgrid::floorIndex(b.beatPos / 4.0);
        b.p16 = std::clamp(4.0 * (b.beatPos - 4.0 * (double)b.bar), 0.0, std::nextafter(16.0, 0.0));
        b.step = std::min((int)b.p16, 15);
        return b;
    }
};

} // namespace quorvane::morefx

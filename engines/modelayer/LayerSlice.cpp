#include "LayerSlice.h"

#include "processor/dsp/BeatGrid.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerSlice::prepare(double sampleRate)
{
    rate = sampleRate;
    ring.prepare(2, ringSize);
    written = 0;
}

void LayerSlice::process(float& left, float& right, float level, double beat, double samplesPerBeat,
                         const ModeLayerConfig& config) noexcept
{
    const std::uint64_t p = written++;
    ring.at(0, p) = left;
    ring.at(1, p) = right;

    if (level <= 1.0e-4f)
        return;

    double E = std::fmod(beat, 4.0);
    if (E < 0.0)
        E += 4.0;
    const int step = std::clamp((int)(4.0 * E), 0, 15);
    const int64_t bars = beatgrid::floorIndex(beat / 4.0);
    const int pattern = (int)(((bars % 2) + 2) % 2);
    const int move = config.sliceMoves[pattern][step];
    const int offset = config.sliceOffsets[pattern][step];

    const double bar = 4.0 * samplesPerBeat;
    if (move == 0 || (double)p <= bar + 8.0)
        return;

    const double u = (E - step / 4.0) * samplesPerBeat; // samples into the step
    const double sixteenth = samplesPerBeat / 4.0;
    double back = 0.0; // how far before p the slice reads
    double t = 1.0;
    double h = 0.0;
    double o = 0.0;
    switch (move)
    {
    case 1: // rearrange: step `offset` of the previous bar
        back = bar - (offset - step) * sixteenth;
        break;
    case 2: // reverse from the step's start
        back = 2.0 * u + 2.0;
        break;
    case 3: // octave up, restarting every thirty-second
        h = samplesPerBeat / 8.0;
        o = std::fmod(u, h);
        back = u + bar - 2.0 * o;
        break;
    case 4: // octave down
        back = u + bar - u / 2.0;
        break;
    case 5: // stutter of the step's first 1/64 or 1/32
        h = sixteenth * ((offset % 2) != 0 ? 0.25 : 0.5);
        o = std::fmod(u, h);
        back = u - o;
        break;
    case 6: // buzz of the step's first 20 ms
        h = 0.02 * rate;
        o = std::fmod(u, h);
        back = u - o;
        break;
    case 7: // mute
        break;
    default: // stop: slows to a halt at the step's end
        back = u * u / (2.0 * sixteenth);
        t = 1.0 - 0.6 * u / sixteenth;
        break;
    }

    const double edge = std::min(sixteenth - u, u) / (0.003 * rate);
    if (h > 0.0)
    {
        const double m = std::min(h / 4.0, 0.001 * rate);
        t *= std::min({(h - o) / m, o / m, 1.0});
    }

    float sliceL = 0.0f;
    float sliceR = 0.0f;
    if (move != 7)
    {
        back = std::max(back, 3.0); // never newer than three samples ago
        sliceL = ring.readBack(0, p, back) * (float)t;
        sliceR = ring.readBack(1, p, back) * (float)t;
    }

    if (config.glitch == 1)
    {
        const float bias = (step % 2) != 0 ? 0.55f : -0.55f;
        const float norm = 1.0f / std::tanh(1.6f);
        sliceL = std::tanh(1.6f * (1.0f - bias) * sliceL) * norm;
        sliceR = std::tanh(1.6f * (1.0f + bias) * sliceR) * norm;
    }

    const float w = (float)std::min(edge, 1.0) * level;
    left = (1.0f - w) * left + w * sliceL;
    right = (1.0f - w) * right + w * sliceR;
}

} // namespace quorvane

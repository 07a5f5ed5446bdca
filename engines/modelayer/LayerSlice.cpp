/*
 * Replaces sixteenths of the bar, in place, with slices of recent audio chosen by the
 * configuration's move and offset tables. process works in chunks: a first pass calls read, which
 * stores the dry sample, advances the write position and leaves the slice and its weight in a
 * Step; an optional pass saturates the slices; the last one mixes them. prepare has to run first,
 * and slices are mixed only once more than a bar has been written.
 */
#include "LayerSlice.h"

#include "processor/dsp/BeatGrid.h"
#include "processor/dsp/TanhFloat.h"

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

void LayerSlice::process(float* left, float* right, juce::LinearSmoothedValue<float>& level, double ppq,
                         double samplesPerBeat, const ModeLayerConfig& config, int n) noexcept
{
    if (!level.isSmoothing() && level.getTargetValue() <= 1.0e-4f)
    {
        // Resting: the ring still takes every sample.
        for (int k = 0; k < n; ++k)
        {
            const std::uint64_t p = written++;
            ring.at(0, p) = left[k];
            ring.at(1, p) = right[k];
        }
        level.skip(n);
        return;
    }
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min(chunk, n - start);
        int firstActive = m, endActive = 0;
        for (int j = 0; j < m; ++j)
        {
            auto& s = steps[(size_t)j];
            // Both read and getNextValue move state forward, so they run once per sample, in
            // order, and before the mix below overwrites the dry input.
            s.mixes = read(left[start + j], right[start + j], level.getNextValue(),
                           ppq + (start + j) / samplesPerBeat, samplesPerBeat, config, s);
            if (s.mixes)
            {
                firstActive = std::min(firstActive, j);
                endActive = j + 1;
            }
        }
        if (config.glitch == 1)
            for (int j = firstActive; j < endActive; ++j)
            {
                // The glitch's saturation of the chunk at once, four samples at a time.
                const auto& s = steps[(size_t)j];
                // A step that doesn't mix may still hold an earlier chunk's values, so zero stands
                // in for them.
                driven[0][(size_t)j] = s.mixes ? s.left : 0.0f;
                driven[1][(size_t)j] = s.mixes ? s.right : 0.0f;
            }
        if (config.glitch == 1 && endActive > 0)
        {
            tanhInPlace(driven[0].data() + firstActive, endActive - firstActive);
            tanhInPlace(driven[1].data() + firstActive, endActive - firstActive);
            const float norm = 1.0f / std::tanh(1.6f);
            for (int j = firstActive; j < endActive; ++j)
            {
                steps[(size_t)j].left = driven[0][(size_t)j] * norm;
                steps[(size_t)j].right = driven[1][(size_t)j] * norm;
            }
        }
        for (int j = firstActive; j < endActive; ++j)
        {
            const auto& s = steps[(size_t)j];
            if (!s.mixes)
                continue;
            float& l = left[start + j];
            float& r = right[start + j];
            l = (1.0f - s.w) * l + s.w * s.left;
            r = (1.0f - s.w) * r + s.w * s.right;
        }
    }
}

bool LayerSlice::read(float left, float right, float level, double beat, double samplesPerBeat,
                      const ModeLayerConfig& config, Step& out) noexcept
{
    const std::uint64_t p = written++;
    ring.at(0, p) = left;
    ring.at(1, p) = right;

    if (level <= 1.0e-4f)
        return false;

    double E = std::fmod(beat, 4.0);
    if (E < 0.0)
        E += 4.0;
    // Beat 1.3 gives 5.2 and so step 5. The clamp catches a tiny negative remainder, which adding
    // 4 can round to 4.0 and so to step 16.
    const int step = std::clamp((int)(4.0 * E), 0, 15);
    const int64_t bars = beatgrid::floorIndex(beat / 4.0);
    // Adding 2 keeps negative bars in range: bar -1 gives pattern 1.
    const int pattern = (int)(((bars % 2) + 2) % 2);
    const int move = config.sliceMoves[pattern][step];
    const int offset = config.sliceOffsets[pattern][step];

    const double bar = 4.0 * samplesPerBeat;
    // With 24000 samples per beat the dry signal passes until p exceeds 96008, as several moves
    // read from the bar before.
    if (move == 0 || (double)p <= bar + 8.0)
        return false;

    const double u = (E - step / 4.0) * samplesPerBeat; // samples into the step
    const double sixteenth = samplesPerBeat / 4.0;
    double back = 0.0; // how far before p the slice reads
    double t = 1.0;
    double h = 0.0;
    double o = 0.0;
    switch (move)
    {
    case 1: // rearrange: step `offset` of the previous bar
        // Step 6 with offset 2 reads a bar and four sixteenths back, which is step 2 of the bar
        // before.
        back = bar - (offset - step) * sixteenth;
        break;
    case 2: // reverse from the step's start
        // 100 samples in, this is 202 samples back, or 102 before the step's start.
        back = 2.0 * u + 2.0;
        break;
    case 3: // octave up, restarting every thirty-second
        h = samplesPerBeat / 8.0;
        o = std::fmod(u, h);
        // Going back u + bar reaches the step's start one bar ago; 2o then moves on from it at
        // double speed.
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
        // The read speed is 1 - u / sixteenth. Halfway through a 6000-sample step, back is 750 and
        // the gain 0.7.
        back = u * u / (2.0 * sixteenth);
        t = 1.0 - 0.6 * u / sixteenth;
        break;
    }

    const double edge = std::min(sixteenth - u, u) / (0.003 * rate);
    if (h > 0.0)
    {
        // Each repeat fades in and out over m samples to hide the jump where o wraps.
        const double m = std::min(h / 4.0, 0.001 * rate);
        t *= std::min({(h - o) / m, o / m, 1.0});
    }

    float sliceL = 0.0f;
    float sliceR = 0.0f;
    if (move != 7)
    {
        // The stutter and buzz have a back of 0 in their first pass, where this makes them play
        // the live signal three samples late.
        back = std::max(back, 3.0); // never newer than three samples ago
        sliceL = ring.readBack(0, p, back) * (float)t;
        sliceR = ring.readBack(1, p, back) * (float)t;
    }

    if (config.glitch == 1)
    {
        // The saturation's argument; the caller saturates a chunk of them at once.
        const float bias = (step % 2) != 0 ? 0.55f : -0.55f;
        // Left and right get 2.48 and 0.72 times the slice on even steps, and the reverse on odd
        // ones.
        sliceL = 1.6f * (1.0f - bias) * sliceL;
        sliceR = 1.6f * (1.0f + bias) * sliceR;
    }

    out.left = sliceL;
    out.right = sliceR;
    // The weight falls to 0 at both ends of the step, so slices, and the mute too, fade through
    // the dry signal between steps.
    out.w = (float)std::min(edge, 1.0) * level;
    return true;
}

} // namespace quorvane

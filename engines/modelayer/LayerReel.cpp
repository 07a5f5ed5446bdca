/*
 * Plays the bar back at half speed from a ring shared with the tape stop, saturates and low-passes
 * it, and blends it over the input by level. The two process forms do the same work, one sample by
 * sample, the other in chunks so that the saturation runs over many values at once. Both write the
 * dry input to the ring and leave reel.written alone, so it has to be advanced between calls.
 */
#include "LayerReel.h"

#include "processor/dsp/TanhFloat.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerReel::prepare(double sampleRate)
{
    rate = sampleRate;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto limit = (float)(0.45 * rate);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        lowPass5200[ch].setDesign(*Coefficients::makeLowPass(rate, std::min(limit, 5200.0f), 0.7071f));
        lowPass9000[ch].setDesign(*Coefficients::makeLowPass(rate, std::min(limit, 9000.0f), 0.7071f));
    }
    reset();
}

void LayerReel::reset() noexcept
{
    for (auto& filter : lowPass5200)
        filter.reset();
    for (auto& filter : lowPass9000)
        filter.reset();
}

void LayerReel::read(std::uint64_t p, double beat, double samplesPerBeat, const ReelRing& reel, float& left,
                     float& right, float& edgeGain) const noexcept
{
    // Negative beats wrap upward: -1 becomes 3.
    double inBar = std::fmod(beat, 4.0);
    if (inBar < 0.0)
        inBar += 4.0;
    const double D = inBar * samplesPerBeat; // samples since the bar began
    // Rises over the first 4 ms of the bar and falls over the last 4 ms, since the read position
    // jumps at the bar line.
    const double edge = std::min(std::min(D, 4.0 * samplesPerBeat - D) / (0.004 * rate), 1.0);
    // With 24000 samples per beat, beat 6 is 2 beats into its bar: D is 48000 and back 24003,
    // which lands about one beat into the bar.
    const double back = 3.0 + D / 2.0;
    left = 1.9f * reel.ring.readBack(0, p, back);
    right = 1.9f * reel.ring.readBack(1, p, back);
    edgeGain = (float)edge;
}

void LayerReel::process(float& left, float& right, float level, double beat, double samplesPerBeat,
                        ReelRing& reel) noexcept
{
    const std::uint64_t p = reel.written;
    reel.ring.at(0, p) = left;
    reel.ring.at(1, p) = right;

    if (level <= 1.0e-4f)
        return;

    float x[2], edge;
    read(p, beat, samplesPerBeat, reel, x[0], x[1], edge);
    // Scales tanh so that a ring sample of 1, driven to 1.9, comes out at 1 again.
    const float norm = 1.0f / std::tanh(1.9f);
    float* io[2] = {&left, &right};
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto c = (size_t)ch;
        float y = std::tanh(x[ch]) * norm;
        y = lowPass5200[c].processSample(lowPass9000[c].processSample(y));
        float& sample = *io[ch];
        sample = sample + (y * edge - sample) * level;
    }
}

void LayerReel::process(float* left, float* right, juce::LinearSmoothedValue<float>& level, double ppq,
                        double samplesPerBeat, ReelRing& reel, int n) noexcept
{
    const std::uint64_t written = reel.written;
    if (!level.isSmoothing() && level.getTargetValue() <= 1.0e-4f)
    {
        // Resting: the ring still takes every sample.
        for (int k = 0; k < n; ++k)
        {
            reel.ring.at(0, written + (std::uint64_t)k) = left[k];
            reel.ring.at(1, written + (std::uint64_t)k) = right[k];
        }
        level.skip(n);
        return;
    }

    const float norm = 1.0f / std::tanh(1.9f);
    for (int start = 0; start < n; start += chunk)
    {
        const int m = std::min(chunk, n - start);
        int firstActive = m, endActive = 0;
        // The reads reach three samples back at the nearest, so each finds the ring as the per-sample
        // form left it.
        for (int j = 0; j < m; ++j)
        {
            const int k = start + j;
            const std::uint64_t p = written + (std::uint64_t)k;
            // The dry input has to reach the ring here, before the mix below overwrites left and
            // right.
            reel.ring.at(0, p) = left[k];
            reel.ring.at(1, p) = right[k];
            levels[(size_t)j] = level.getNextValue();
            // Resting samples inside the active span are saturated along with the others, so they
            // hold zero rather than an earlier chunk's value.
            driven[0][(size_t)j] = driven[1][(size_t)j] = 0.0f;
            if (levels[(size_t)j] <= 1.0e-4f)
                continue;
            read(p, ppq + k / samplesPerBeat, samplesPerBeat, reel, driven[0][(size_t)j],
                 driven[1][(size_t)j], edges[(size_t)j]);
            firstActive = std::min(firstActive, j);
            endActive = j + 1;
        }
        // No sample of this chunk mixes, so left and right stay dry.
        if (endActive == 0)
            continue;
        tanhInPlace(driven[0].data() + firstActive, endActive - firstActive);
        tanhInPlace(driven[1].data() + firstActive, endActive - firstActive);
        for (int j = firstActive; j < endActive; ++j)
        {
            const float lv = levels[(size_t)j];
            // The filters must not advance here: the per-sample form returns before reaching them,
            // and the two forms would drift apart.
            if (lv <= 1.0e-4f)
                continue;
            float* io[2] = {left + start + j, right + start + j};
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto c = (size_t)ch;
                float y = driven[c][(size_t)j] * norm;
                y = lowPass5200[c].processSample(lowPass9000[c].processSample(y));
                float& sample = *io[ch];
                sample = sample + (y * edges[(size_t)j] - sample) * lv;
            }
        }
    }
}

} // namespace quorvane

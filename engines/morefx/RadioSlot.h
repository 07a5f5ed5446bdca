/*
 * Narrows each side to a band, overdrives it and crossfades it over the input by the level.
 * beginChunk redesigns the ten filters only when the band changes, and prepare forces that by
 * invalidating the stored band. The envelope follows the input even at silent level, while the
 * filters stand still and no random numbers are drawn.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// RADIO: a narrow band with a presence peak, overdriven; the narrowest band adds noise that follows the
// input.
class RadioSlot
{
public:
    void prepare(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        envelope.setTimes(sampleRate, 0.005, 0.300);
        designedBand = -99;
    }
    void reset() noexcept
    {
        for (auto& channel : filters)
            for (auto& f : channel)
                f.reset();
        envelope.clear();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        drive = config.radioDrive;
        const int band = std::clamp(config.radioBand, 0, 2);
        noisy = band == 2;
        if (band == designedBand)
            return;
        designedBand = band;
        // Each row holds the high-pass, low-pass and peak frequencies in hertz, then the gain
        // passed for the peak.
        static constexpr double rows[3][4] = {
            {300.0, 3400.0, 1200.0, 3.0}, {120.0, 4500.0, 1800.0, 5.0}, {420.0, 2600.0, 1500.0, 6.0}};
        const auto& row = rows[band];
        for (auto& channel : filters)
        {
            // Running two equal filters in series doubles the slope at each edge of the band.
            designBiquad(channel[0], highPass, sampleRate, row[0], 0.7, 0.0);
            designBiquad(channel[1], highPass, sampleRate, row[0], 0.7, 0.0);
            designBiquad(channel[2], lowPass, sampleRate, row[1], 0.7, 0.0);
            designBiquad(channel[3], lowPass, sampleRate, row[1], 0.7, 0.0);
            designBiquad(channel[4], peaking, sampleRate, row[2], 1.0, row[3]);
        }
    }

    void process(float& left, float& right, float monoMagnitude, float lv, Lcg48& random) noexcept
    {
        const float env = envelope.process(monoMagnitude);
        if (lv <= silentLevel)
            return;
        const float u = 1.0f + 7.0f * drive * lv;
        if (u != normDrive) // the same while the level holds still
        {
            normDrive = u;
            // Fixes the output at 0.95 for a band sample of 0.3 whatever the drive, because 2 *
            // 0.3 * u is the 0.6 * u used here. More drive thus adds distortion more than level.
            norm = 0.95f / std::tanh(0.6f * u);
        }
        // The noise reaches its full 0.02 at an envelope of 0.05 and fades out with the input
        // below that.
        const float noiseLevel = 0.02f * std::min(20.0f * env, 1.0f);
        float* sides[2] = {&left, &right};
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& f = filters[ch];
            float& x = *sides[ch];
            const float band = f[4].process(f[3].process(f[2].process(f[1].process(f[0].process(x)))));
            float y = std::tanh(2.0f * band * u) * norm;
            // Each side draws its own number, so the noise differs between left and right.
            if (noisy)
                y += (2.0f * random.next() - 1.0f) * noiseLevel;
            x += (y - x) * lv;
        }
    }

private:
    Biquad filters[2][5]; // high-pass, high-pass, low-pass, low-pass, peak
    EnvelopeFollower envelope;
    double sampleRate = 44100.0;
    int designedBand = -99;
    float drive = 0.3f;
    float normDrive = 0.0f, norm = 0.0f; // u is at least 1, so the first call designs
    bool noisy = false;
};

} // namespace quorvane::morefx

/*
 * Filters each channel with a cutoff derived from the beat position and crossfades the result with
 * the dry signal by the level. beginChunk picks the output, the frequency range and the damping;
 * process turns them into coefficients at intervals, so new settings reach the filters at the next
 * update.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// SWEEP: a resonant state-variable filter swept over one, two or four bars.
class SweepSlot
{
public:
    void prepare(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void reset() noexcept
    {
        for (auto& f : filters)
            f = StateVariableFilter{};
        counter = 0;
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        bars = std::max(config.sweepBars, 1);
        inverted = config.sweepInverted;
        // The filter takes the reciprocal of the resonance; the floor of 0.1 limits the damping to
        // 10.
        damping = 1.0f / std::max(config.sweepResonance, 0.1f);
        const int kind = config.sweepKind;
        output = kind == 1 ? highPassOut : kind >= 2 ? bandPassOut : lowPassOut;
        lowHz = kind == 1 ? 40.0 : kind == 2 ? 180.0 : 150.0;
        highHz = kind == 1 ? 3000.0 : kind == 2 ? 5000.0 : 12000.0;
    }

    void process(float& left, float& right, float lv, double beatPos) noexcept
    {
        if (lv <= silentLevel)
        {
            // A zero counter makes the first audible sample compute fresh coefficients instead of
            // using those from before the silence.
            counter = 0;
            filters[0].s1 = filters[1].s1 = 0.0f;
            return;
        }
        if (counter == 0)
        {
            const double phi = fractionalPart(beatPos / (4.0 * bars));
            double s0 = 0.5 - 0.5 * std::cos(twoPi * phi);
            if (inverted)
                s0 = 1.0 - s0;
            // Interpolating by ratio moves the cutoff evenly in octaves. The low-pass range of 150
            // to 12000 Hz is a factor of 80, so halfway it stands at 150 x sqrt(80), about 1342
            // Hz.
            const float g = StateVariableFilter::gainFor(sampleRate, lowHz * std::pow(highHz / lowHz, s0));
            for (auto& f : filters)
            {
                f.g = g;
                f.k = damping;
            }
        }
        // Wraps to zero after 16 samples, so the cosine, power and gain are worked out once per 16
        // samples.
        counter = (counter + 1) & 15;

        float* sides[2] = {&left, &right};
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto out = filters[ch].process(*sides[ch]);
            const float y = output == lowPassOut    ? out.lowPass
                            : output == highPassOut ? out.highPass
                                                    : 2.4f * out.bandPass;
            float& x = *sides[ch];
            x += (y - x) * lv;
        }
    }

private:
    enum Output
    {
        lowPassOut,
        highPassOut,
        bandPassOut
    };

    StateVariableFilter filters[2];
    int counter = 0;
    double sampleRate = 44100.0;
    int bars = 2;
    bool inverted = false;
    float damping = 1.0f;
    Output output = lowPassOut;
    double lowHz = 150.0, highHz = 12000.0;
};

} // namespace quorvane::morefx

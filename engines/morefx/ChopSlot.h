/*
 * Each sixteenth step's level sets a target that one smoothed gain glides to, and the mode decides
 * whether that gain acts as volume, pan or filter cutoff. beginChunk copies the settings and needs
 * the sample rate from prepare for the glide; process then runs once per sample.
 */
#pragma once

#include "BeatClock.h"
#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// CHOP: a sixteenth-step gate, filter or pan driven by the step levels.
class ChopSlot
{
public:
    void prepare(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void reset() noexcept
    {
        gain = 1.0f;
        filters[0].clear();
        filters[1].clear();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        std::copy(std::begin(config.chopLevels), std::end(config.chopLevels), std::begin(levels));
        mode = config.chopMode;
        decay = config.chopDecay;
        // A smooth setting from 0 to 1 gives a time constant from 1.5 to 26.5 ms; the floor keeps
        // the divisor above zero.
        glide = (float)(1.0 -
                        std::exp(-1.0 / (std::max(0.025 * config.chopSmooth + 0.0015, 1.0e-6) * sampleRate)));
    }

    void process(float& left, float& right, float lv, const SampleBeat& beat) noexcept
    {
        if (lv <= silentLevel)
        {
            // The gate is left open, so the next entry glides down from full volume rather than
            // from an old step.
            gain = 1.0f;
            return;
        }
        // Levels are percentages. With decay at 1 a step starts at its full level and has fallen
        // to about 0.56 of it by its end.
        float v = levels[beat.step] / 100.0f;
        if (decay > 0.0f)
            v *= 1.0f - 0.45f * decay * (1.0f - (float)std::exp(-4.0 * (beat.p16 - beat.step)));
        // The full depth is reached at two thirds of the level.
        const float depth = std::min(1.5f * lv, 1.0f);

        if (mode == 2)
        {
            gain += (v - gain) * glide;
            // A gain of 0.5 gives theta 1/4 and leaves both sides at 1. At full depth a gain of 1
            // gives 1/2, which silences the left and raises the right by the square root of 2.
            const double theta = ((gain - 0.5) * 2.0 * depth + 1.0) / 4.0; // in half turns, 0..1/2
            left *= (float)sinOfPiTimes(0.5 - theta) * sqrtTwo;
            right *= (float)sinOfPiTimes(theta) * sqrtTwo;
            return;
        }
        // The depth pulls the target towards 1: a step level of 0.2 at depth 0.5 aims for 0.6.
        gain += ((1.0f - (1.0f - v) * depth) - gain) * glide;
        if (mode == 0)
        {
            left *= gain;
            right *= gain;
        }
        else if (mode == 3)
        {
            // A softer gate: even at a gain of 0 half the signal remains.
            left *= 0.5f * gain + 0.5f;
            right *= 0.5f * gain + 0.5f;
        }
        else if (mode == 1)
        {
            // The cutoff runs exponentially from 250 Hz at gain 0 to 14 kHz at gain 1, with about
            // 1.9 kHz at 0.5. It is worked out for each sample because the gain is gliding.
            const float g = StateVariableFilter::gainFor(sampleRate, 250.0 * std::pow(56.0, (double)gain));
            for (auto& f : filters)
            {
                f.g = g;
                f.k = 1.0f / 0.9f;
            }
            left = filters[0].process(left).lowPass;
            right = filters[1].process(right).lowPass;
        }
    }

private:
    uint8_t levels[16] = {};
    int mode = 0;
    float decay = 0.0f;
    float glide = 1.0f;
    float gain = 1.0f;
    StateVariableFilter filters[2];
    double sampleRate = 44100.0;
};

} // namespace quorvane::morefx

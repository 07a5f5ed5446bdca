#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// PUMP: tempo ducking, the last step of every chunk.
class PumpSlot
{
public:
    void prepare(double sampleRate) noexcept { glide = (float)(1.0 - std::exp(-1.0 / (0.004 * sampleRate))); }
    void reset() noexcept { gain = 1.0f; }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        static constexpr double periods[4] = {2.0, 1.0, 0.5, 0.5};
        const int rate = std::clamp(config.pumpRate, 0, 3);
        periodBeats = periods[rate];
        offsetBeats = rate == 3 ? 0.25 : 0.0;
        curve = 1.0 + 2.5 * config.pumpCurve;
    }

    void process(float& left, float& right, float lv, double beatPos) noexcept
    {
        float target = 1.0f;
        if (lv > silentLevel)
        {
            const double phi = fractionalPart((beatPos - offsetBeats) / periodBeats);
            const double duck = phi < 0.75 ? std::pow(1.0 - phi / 0.75, curve) : 0.0;
            target = (float)(1.0 - 0.92 * lv * duck);
        }
        // The glide alone stalls a rounding step short of its target; once it stops moving it lands there,
        // so a released duck returns to exactly unity and the signal passes untouched again.
        const float next = gain + (target - gain) * (target < gain ? 4.0f * glide : glide);
        gain = next == gain ? target : next;
        left *= gain;
        right *= gain;
    }

private:
    float glide = 0.005f;
    float gain = 1.0f;
    double periodBeats = 1.0;
    double offsetBeats = 0.0;
    double curve = 2.25;
};

} // namespace quorvane::morefx

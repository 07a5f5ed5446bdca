/*
 * Reshapes dynamics with one gain for both sides, so the stereo balance is kept. Three followers
 * with different speeds track the same magnitude; how far they lie apart tells an onset from a
 * decay, and each of the two gets its own gain. The followers run even while the slot is silent,
 * so they are already settled when it comes in.
 */
#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// PUNCH: transient shaper that scales attacks and sustains by the gap between three followers of |M|.
class PunchSlot
{
public:
    void prepare(double sampleRate) noexcept
    {
        fast.setTimes(sampleRate, 0.0003, 0.040);
        slow.setTimes(sampleRate, 0.012, 0.040);
        hold.setTimes(sampleRate, 0.040, 0.400);
    }
    void reset() noexcept
    {
        fast.clear();
        slow.clear();
        hold.clear();
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        attack = config.punchAttack;
        sustain = config.punchSustain;
    }

    void process(float& left, float& right, float monoMagnitude, float lv) noexcept
    {
        const float f = fast.process(monoMagnitude);
        const float s = slow.process(monoMagnitude);
        const float h = hold.process(monoMagnitude);
        if (lv <= silentLevel)
            return;

        // The gap is taken relative to the slow follower, so quiet and loud hits score alike; 0.01
        // prevents a division by zero in silence.
        const float t = std::tanh(std::max(f - s, 0.0f) / (s + 0.01f));
        const float a = 3.0f * lv * attack;
        const float sus = lv * sustain;
        const float body = std::min(h / (f + 0.01f), 1.0f) * (1.0f - t);
        // Negative settings use a reciprocal, so the gain stays positive: with t at 1 and full
        // level, attack 1 gives 4 and attack -1 gives 1/4.
        const float attackGain = a >= 0.0f ? 1.0f + a * t : 1.0f / (1.0f - a * t);
        const float sustainGain = sus >= 0.0f ? 1.0f + 1.5f * sus * body : 1.0f / (1.0f - 2.0f * sus * body);
        const float gain = attackGain * sustainGain;
        left *= gain;
        right *= gain;
    }

private:
    EnvelopeFollower fast, slow, hold;
    float attack = 0.5f;
    float sustain = 0.0f;
};

} // namespace quorvane::morefx

#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"

namespace quorvane::morefx
{

// SUB: a square wave an octave below the bass band, shaped by the bass envelope and low-passed.
// The octave flip-flop changes sign once per bass cycle: after the bass has fallen below -5 % of its
// envelope, its next rise through +5 % flips. A plain zero-crossing test misses the tiny first sample above
// zero of a low note and never flips, which left only a DC offset.
class SubSlot
{
public:
    void prepare(double sampleRate) noexcept
    {
        designBiquad(highPass40, highPass, sampleRate, 40.0, 0.7, 0.0);
        designBiquad(lowPass160a, lowPass, sampleRate, 160.0, 0.7, 0.0);
        designBiquad(lowPass160b, lowPass, sampleRate, 160.0, 0.7, 0.0);
        designBiquad(lowPass130a, lowPass, sampleRate, 130.0, 0.8, 0.0);
        designBiquad(lowPass130b, lowPass, sampleRate, 130.0, 0.8, 0.0);
        bassEnvelope.setTimes(sampleRate, 0.002, 0.060);
        inputEnvelope.setTimes(sampleRate, 0.005, 0.200);
        holdLength = (int)(sampleRate / 300.0);
    }
    void reset() noexcept
    {
        for (auto* f : {&highPass40, &lowPass160a, &lowPass160b, &lowPass130a, &lowPass130b})
            f->reset();
        bassEnvelope.clear();
        inputEnvelope.clear();
        sign = 1.0f;
        armed = false;
        holdCounter = 0;
    }
    void beginChunk(const MoreFxConfig& config) noexcept
    {
        drive = 1.0f + 2.5f * config.subDrive;
        driveNorm = std::tanh(drive);
    }

    void process(float& left, float& right, float mono, float lv) noexcept
    {
        const float bass = lowPass160b.process(lowPass160a.process(highPass40.process(mono)));
        const float bassEnv = bassEnvelope.process(std::abs(bass));
        const float inputEnv = inputEnvelope.process(std::abs(mono));
        const float share = std::clamp((bassEnv / (inputEnv + 1.0e-4f) - 0.2f) * 2.5f, 0.0f, 1.0f);

        const float threshold = 0.05f * bassEnv;
        if (bass < -threshold)
            armed = true;
        else if (armed && bass > threshold && holdCounter < 1)
        {
            sign = -sign;
            holdCounter = holdLength;
            armed = false;
        }
        if (holdCounter > 0)
            --holdCounter;

        if (lv <= silentLevel)
        {
            lowPass130b.process(lowPass130a.process(0.0f));
            return;
        }
        const float u = std::tanh(bassEnv * sign * 1.4f * share * drive) / driveNorm;
        const float y = lowPass130b.process(lowPass130a.process(u));
        left += 0.7f * lv * y;
        right += 0.7f * lv * y;
    }

private:
    Biquad highPass40, lowPass160a, lowPass160b, lowPass130a, lowPass130b;
    EnvelopeFollower bassEnvelope, inputEnvelope;
    float sign = 1.0f;
    bool armed = false;
    int holdCounter = 0;
    int holdLength = 147;
    float drive = 2.25f; // 1 + 2.5 x the configured drive
    float driveNorm = std::tanh(2.25f);
};

} // namespace quorvane::morefx

#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/FdnReverb.h"

namespace quorvane::morefx
{

// GATE VERB: a reverb whose return a transient opens for a quarter, half or whole beat.
class GateVerbSlot
{
public:
    void prepare(double newSampleRate)
    {
        sampleRate = newSampleRate;
        fast.setTimes(sampleRate, 0.0005, 0.030);
        slow.setTimes(sampleRate, 0.030, 0.300);
        closing = (float)(1.0 - std::exp(-1.0 / (0.008 * sampleRate)));
        const int size = ringSizeFor(8 + (int)std::floor(0.03 * sampleRate));
        for (auto& ring : preDelay)
            ring.assign((size_t)size, 0.0f);
        mask = size - 1;
        reverb.prepare(sampleRate, 1.8, 7000.0, 0.14f);
    }
    void reset() noexcept
    {
        fast.clear();
        slow.clear();
        clearTail();
    }
    // Silences the reverb, the pre-delay and the gate once the tail has run out; the followers keep
    // listening.
    void clearTail() noexcept
    {
        hold = 0;
        gate = 0.0f;
        for (auto& ring : preDelay)
            clearRing(ring);
        writeIndex = 0;
        reverb.clear();
    }
    void beginChunk(const MoreFxConfig& config, double samplesPerBeat) noexcept
    {
        static constexpr double lengths[3] = {0.25, 0.5, 1.0};
        holdLength = (int)(lengths[std::clamp(config.gateLength, 0, 2)] * samplesPerBeat);
        preDelaySamples = 1 + (int)(0.025 * config.gateVerbPreDelay * sampleRate);
    }

    // Second pass: follows the input always; while the tail runs, drives the gate and fills the send.
    void process(float left, float right, float lv, bool running, float& sendLeft, float& sendRight,
                 float& gateOut) noexcept
    {
        const float level = 0.5f * (std::abs(left) + std::abs(right));
        const float f = fast.process(level);
        const float s = slow.process(level);
        if (!running)
            return;
        if (f > 1.8f * s && f > 0.01f)
            hold = holdLength;
        const float target = hold > 0 ? 1.0f : 0.0f;
        if (hold > 0)
            --hold;
        gate += (target - gate) * (target > gate ? 0.3f : closing);

        preDelay[0][(size_t)writeIndex] = lv * left;
        preDelay[1][(size_t)writeIndex] = lv * right;
        writeIndex = (writeIndex + 1) & mask;
        const int readIndex = (writeIndex - preDelaySamples) & mask;
        sendLeft = preDelay[0][(size_t)readIndex];
        sendRight = preDelay[1][(size_t)readIndex];
        gateOut = gate;
    }

    // After the pass: the gated reverb of the send is added.
    void addTail(float* left, float* right, float* sendLeft, float* sendRight, const float* gates,
                 int n) noexcept
    {
        reverb.process(sendLeft, sendRight, n);
        for (int i = 0; i < n; ++i)
        {
            const float l = left[i] + 2.6f * gates[i] * sendLeft[i];
            const float r = right[i] + 2.6f * gates[i] * sendRight[i];
            left[i] = l;
            right[i] = r;
        }
    }

private:
    EnvelopeFollower fast, slow;
    float closing = 0.0f;
    int hold = 0;
    int holdLength = 0;
    float gate = 0.0f;
    std::vector<float> preDelay[2];
    int mask = 15;
    int writeIndex = 0;
    int preDelaySamples = 1;
    FdnReverb reverb;
    double sampleRate = 44100.0;
};

} // namespace quorvane::morefx

/*
 * Feeds a reverb's own output back into its input at a raised pitch, one sample at a time. Two
 * taps read earlier returns from the rings; their high-passed, saturated sum joins the input as
 * the send, which the reverb turns into the new return in place. That return goes into the rings
 * and, scaled, on top of the dry signal. prepare has to come first, because it sets the window,
 * ring sizes and mask.
 */
#include "ShimmerSlot.h"

namespace quorvane::morefx
{

void ShimmerSlot::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    window = 0.05 * sampleRate;
    follower.setTimes(sampleRate, 0.010, 1.0);
    const int size = ringSizeFor(8 + (int)std::floor(0.06 * sampleRate));
    for (auto& ring : rings)
        ring.assign((size_t)size, 0.0f);
    mask = size - 1;
    for (auto& f : highPass320)
        designBiquad(f, highPass, sampleRate, 320.0, 0.7, 0.0);
    reverb.prepare(sampleRate, 3.8, 7500.0, 0.1f);
}

void ShimmerSlot::reset() noexcept
{
    follower.clear();
    clearTail();
}

void ShimmerSlot::clearTail() noexcept
{
    phase = 0.0;
    for (auto& ring : rings)
        clearRing(ring);
    writeIndex = 0;
    highPass320[0].reset();
    highPass320[1].reset();
    reverb.clear();
}

void ShimmerSlot::beginChunk(const MoreFxConfig& config) noexcept
{
    const double ratio = config.shimmerFifth ? 1.5 : 2.0;
    // The delay shrinks by ratio - 1 samples per sample while the write index moves on by one, so
    // a tap covers ratio samples per sample. For the octave at 48 kHz the window is 2400 and the
    // increment -1/2400.
    increment = (1.0 - ratio) / window;
    mix = config.shimmerMix;
}

void ShimmerSlot::process(float* left, float* right, int n, juce::SmoothedValue<float>& level,
                          bool running) noexcept
{
    if (!running)
    {
        for (int i = 0; i < n; ++i)
        {
            level.getNextValue();
            follower.process(0.5f * (std::abs(left[i]) + std::abs(right[i])));
        }
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float lv = level.getNextValue();
        const float x[2] = {left[i], right[i]};
        const float env = follower.process(0.5f * (std::abs(x[0]) + std::abs(x[1])));
        phase = fractionalPart(phase + increment);
        double phase2 = phase + 0.5;
        if (phase2 >= 1.0)
            phase2 -= 1.0;
        // Each weight is zero where its own tap wraps, which hides the jump across the window, and
        // the squares of the two weights sum to one.
        const auto w1 = (float)sinOfPiTimes(phase);
        const auto w2 = (float)sinOfPiTimes(phase2);
        // The loop gain follows the input and falls once the envelope drops below 0.025, since 40
        // x 0.025 = 1.
        const float feedbackGain = 1.2f * mix * std::min(40.0f * env, 1.0f);

        float send[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const float z = readRing(rings[ch], mask, writeIndex - (phase * window + 1.0)) * w1 +
                            readRing(rings[ch], mask, writeIndex - (phase2 * window + 1.0)) * w2;
            const float y = highPass320[ch].process(z);
            send[ch] = std::tanh(y * feedbackGain) + 0.8f * lv * x[ch];
        }
        reverb.process(&send[0], &send[1], 1);
        rings[0][(size_t)writeIndex] = send[0];
        rings[1][(size_t)writeIndex] = send[1];
        writeIndex = (writeIndex + 1) & mask;

        const float returnGain = 0.8f * lv + 0.6f;
        const float l = x[0] + returnGain * send[0];
        const float r = x[1] + returnGain * send[1];
        left[i] = l;
        right[i] = r;
    }
}

} // namespace quorvane::morefx

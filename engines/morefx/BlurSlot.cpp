/*
 * The mono sum of the input is smeared in the spectrum and added back to both sides. process
 * collects samples and every hop calls runFrame, which smooths the magnitudes over time, or holds
 * them during a freeze, and overlap-adds the rebuilt frame. The input and output rings share
 * frameIndex, the slot of the oldest input and of the next output. prepare must have run, or
 * process only advances the level.
 */
#include "BlurSlot.h"

namespace quorvane::morefx
{

namespace
{
constexpr int fftOrder = 11;
constexpr float overlapGain = 1.0f / 1.5f; // four Hann² windows at a quarter frame add up to 1.5
} // namespace

void BlurSlot::prepare()
{
    if (fft.getSize() == 0)
        fft.prepare(fftOrder);
    input.assign(frameSize, 0.0f);
    output.assign(frameSize, 0.0f);
    // Twice the frame, because the transform works in place and its spectrum is stored as pairs of
    // real and imaginary parts.
    work.assign(2 * frameSize, 0.0f);
    window.resize(frameSize);
    // Divided by frameSize rather than frameSize - 1, so that the squared windows of overlapping
    // frames add up to a constant.
    for (int i = 0; i < frameSize; ++i)
        window[(size_t)i] = (float)(0.5 - 0.5 * std::cos(twoPi * i / frameSize));
    smoothed.assign(numBins, 0.0f);
    frozenMagnitudes.assign(numBins, 0.0f);
    phases.assign(numBins, 0.0f);
}

void BlurSlot::reset() noexcept
{
    for (auto* v : {&input, &output, &work, &smoothed, &frozenMagnitudes, &phases})
        clearRing(*v);
    frozen = false;
    frameIndex = 0;
}

void BlurSlot::process(float* left, float* right, int n, juce::SmoothedValue<float>& level, bool running,
                       const BeatClock& clock) noexcept
{
    if (!running || fft.getSize() == 0)
    {
        level.skip(n);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float lv = level.getNextValue();
        const float l = left[i], r = right[i];
        input[(size_t)frameIndex] = 0.5f * (l + r);
        const float o = output[(size_t)frameIndex];
        // The slot is emptied once read, because later frames add into it. The read comes before
        // runFrame, which makes the delay exactly one frame.
        output[(size_t)frameIndex] = 0.0f;
        frameIndex = (frameIndex + 1) & (frameSize - 1);
        if ((frameIndex & (hop - 1)) == 0)
        {
            // With freezeBeats at 4 the first three beats of every four are held and the last is
            // released. The choice is made once per hop, and the test for at least 1 also prevents
            // a division by zero.
            const bool freeze =
                freezeBeats >= 1 && lv > 0.2f && fractionalPart(clock.beatAt(i) / freezeBeats) < 0.75;
            runFrame(lv * size, freeze);
        }
        const float dry = 1.0f - 0.6f * lv;
        const float wet = 1.7f * lv * o;
        left[i] = dry * l + wet;
        right[i] = dry * r + wet;
    }
}

void BlurSlot::runFrame(float amount, bool freeze) noexcept
{
    // The last 2048 samples, oldest first, windowed.
    for (int i = 0; i < frameSize; ++i)
        work[(size_t)i] = input[(size_t)((frameIndex + i) & (frameSize - 1))] * window[(size_t)i];
    std::fill(work.begin() + frameSize, work.end(), 0.0f);
    fft.forward(work.data());

    // The smoothing time in hops is 60 x amount² + 1. Amount 0 gives c = 0.37; amount 1 gives
    // 0.98, which is 61 hops or about 0.7 s at 44.1 kHz.
    const auto c = (float)std::exp(-1.0 / (60.0 * amount * amount + 1.0));
    // Taken only as the freeze begins, before this frame enters smoothed. smoothed keeps following
    // the input, so the release returns to current audio.
    if (freeze && !frozen)
        std::copy(smoothed.begin(), smoothed.end(), frozenMagnitudes.begin());
    frozen = freeze;

    constexpr double advance = twoPi * hop / frameSize; // phase advance per hop of bin 1
    for (int bin = 0; bin < numBins; ++bin)
    {
        float& re = work[(size_t)(2 * bin)];
        float& im = work[(size_t)(2 * bin + 1)];
        smoothed[(size_t)bin] = std::sqrt(re * re + im * im) * (1.0f - c) + c * smoothed[(size_t)bin];
        float amplitude;
        if (freeze)
        {
            // Kept within one turn: the held spectrum drifts for as long as the freeze lasts.
            const double next = phases[(size_t)bin] + advance * bin + (random.next() - 0.5f) * 0.3f;
            phases[(size_t)bin] = (float)std::remainder(next, twoPi);
            amplitude = frozenMagnitudes[(size_t)bin];
        }
        else
        {
            // Stored on every unfrozen frame, so a freeze continues from the phases last heard.
            phases[(size_t)bin] = std::atan2(im, re);
            amplitude = smoothed[(size_t)bin];
        }
        re = amplitude * std::cos(phases[(size_t)bin]);
        im = amplitude * std::sin(phases[(size_t)bin]);
    }
    // The upper half becomes the mirrored conjugate of the lower, bin 2047 from bin 1, so that the
    // inverse gives a real signal. Bins 0 and 1024 have no partner.
    for (int bin = 1; bin < frameSize / 2; ++bin)
    {
        work[(size_t)(2 * (frameSize - bin))] = work[(size_t)(2 * bin)];
        work[(size_t)(2 * (frameSize - bin) + 1)] = -work[(size_t)(2 * bin + 1)];
    }
    fft.inverse(work.data());

    for (int i = 0; i < frameSize; ++i)
        output[(size_t)((frameIndex + i) & (frameSize - 1))] +=
            work[(size_t)i] * window[(size_t)i] * overlapGain;
}

} // namespace quorvane::morefx

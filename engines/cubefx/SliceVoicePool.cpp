/*
 * Plays slices of the input history as enveloped, panned voices and sums them into a bus with one
 * stereo pair per voice kind. A started voice is copied into a free slot with its pan gains worked
 * out once; each render then advances the active voices sample by sample and frees a slot when its
 * age reaches its length. The bus must be prepared before rendering, and a chunk must not be
 * longer than the prepared block, because samples are written through raw pointers.
 */
#include "SliceVoicePool.h"

#include <algorithm>
#include <cmath>

namespace quorvane::cubefx
{

namespace
{
constexpr float halfPi = 1.57079633f;

float envelopeAt(const SliceVoice& v) noexcept
{
    const auto k = (float)v.age;
    const auto length = (float)v.length;
    const float f = v.fade;
    switch (v.envelope)
    {
    case SliceVoice::linearFades:
    {
        const float fd = std::max(f, 1.0f);
        // Between the fades both quotients are at least 1: the minimum is 1 without dividing.
        if (k >= fd && length - k >= fd)
            return 1.0f;
        return std::min({1.0f, k / fd, (length - k) / fd});
    }
    case SliceVoice::sliceFades:
        if (f > 0.0f && k >= f && length - k >= f)
            return 1.0f;
        // With a fade of 0 the quotients are infinite, or NaN at age 0. As 1.0f stands first in
        // the list and NaN compares false, the minimum is still 1.
        return std::min({1.0f, k / f, (length - k) / f});
    case SliceVoice::swell:
    {
        // The rise is geometric and ends where the fade begins: with length 1000 and fade 200, age
        // 400 is halfway and gives about 0.30. The inner maximum keeps the divisor positive when
        // the fade covers the whole slice.
        float e = 0.08f * std::pow(1.15f / 0.08f, std::min(k / std::max(length - f, 1.0f), 1.0f));
        if (length - k < f)
            e *= (length - k) / f;
        return e;
    }
    case SliceVoice::holdThenFade:
    {
        float e = f > 0.0f && k >= f ? 1.0f : std::min(k / f, 1.0f);
        if (k > 0.7f * length)
            e *= (length - k) / (0.3f * length);
        return e;
    }
    default:
        return 0.0f;
    }
}
} // namespace

void SliceVoicePool::prepare(int blockSize)
{
    voiceBus.setSize(busChannels, std::max(blockSize, 1));
    voiceBus.clear();
    reset();
}

void SliceVoicePool::reset() noexcept
{
    for (auto& v : voices)
        v.active = false;
    voiceBus.clear();
    dirtySamples = 0;
}

void SliceVoicePool::start(const SliceVoice& voice) noexcept
{
    for (auto& slot : voices)
    {
        if (slot.active)
            continue;
        slot = voice;
        slot.active = true;
        const float p = std::clamp(voice.pan, -1.0f, 1.0f);
        // Panning folds the far channel into the near one. At -1 the left output carries both
        // inputs and the right is silent; at 0 each side keeps its own.
        if (p <= 0.0f)
        {
            slot.leftToLeft = 1.0f;
            slot.rightToLeft = std::cos((p + 1.0f) * halfPi);
            slot.rightToRight = std::sin((p + 1.0f) * halfPi);
            slot.leftToRight = 0.0f;
        }
        else
        {
            slot.leftToLeft = std::cos(p * halfPi);
            slot.rightToLeft = 0.0f;
            slot.rightToRight = 1.0f;
            slot.leftToRight = std::sin(p * halfPi);
        }
        return;
    }
}

int SliceVoicePool::activeCount() const noexcept
{
    return (int)std::count_if(voices.begin(), voices.end(), [](const SliceVoice& v) { return v.active; });
}

void SliceVoicePool::render(const HistoryRing& history, int64_t t0, int n) noexcept
{
    // Only the samples an earlier chunk wrote can be non-zero; a shorter chunk must not leave them behind.
    if (dirtySamples > 0)
        for (int ch = 0; ch < busChannels; ++ch)
            voiceBus.clear(ch, 0, dirtySamples);
    dirtySamples = 0;

    for (auto& v : voices)
    {
        if (!v.active)
            continue;
        float* left = voiceBus.getWritePointer(2 * v.kind);
        float* right = voiceBus.getWritePointer(2 * v.kind + 1);
        // A voice that starts 40 samples into the chunk skips 40; one already running gives a
        // negative difference and begins at 0.
        const int first = (int)std::clamp<int64_t>(v.start - t0, 0, n);
        for (int i = first; i < n; ++i)
        {
            // Tested before any output, so a voice that ends exactly with the chunk stays active
            // until the next render.
            if (v.age >= v.length)
            {
                v.active = false;
                break;
            }
            const float g = std::max(envelopeAt(v), 0.0f) * v.gain;
            double rho = v.rate;
            if (v.glide && v.glideSamples > 0.0)
            {
                // At the end of the glide the power is 1, which pow gives back exactly.
                const double progress = std::min(v.age / v.glideSamples, 1.0);
                // The rate glides by equal ratios: from 1 to 0.25 it is 0.5 halfway. The starting
                // rate must not be zero.
                const double ratio = v.endRate / v.rate;
                rho = v.rate * (progress == 1.0 ? ratio : std::pow(ratio, progress));
            }
            const float hL = history.read(0, v.readPos) * g;
            const float hR = history.read(1, v.readPos) * g;
            left[i] += hL * v.leftToLeft + hR * v.rightToLeft;
            right[i] += hR * v.rightToRight + hL * v.leftToRight;
            dirtySamples = n;
            ++v.age;
            v.readPos += v.reverse ? -rho : rho;
        }
    }
}

} // namespace quorvane::cubefx

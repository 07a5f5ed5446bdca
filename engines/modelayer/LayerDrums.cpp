/*
 * Runs a stereo sample through up to six drum treatments in series, then blends the result with
 * the input by level. Block settings scale the treatment levels by intensity, work out the
 * distortion shaping and redesign the tone filters when the raw levels change. A treatment with
 * amount 0 is skipped. The widening delay and the modulation effects share one set of rings and
 * one write index, which moves on once per processed sample.
 */
#include "LayerDrums.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double twoPi = 2.0 * 3.141592653589793;
}

void LayerDrums::prepare(double sampleRate)
{
    rate = sampleRate;
    flangerStep = 0.25 / rate;
    vibratoStep = 5.5 / rate;
    for (auto& ch : channels)
    {
        designLayerBiquad(ch.highPass3200, layerHighPass, rate, 3200.0, 0.7, 0.0);
        designLayerBiquad(ch.lowPass5500, layerLowPass, rate, 5500.0, 0.7, 0.0);
        for (auto* biquad : {&ch.highShelf, &ch.highPass3200, &ch.lowShelf, &ch.peak, &ch.lowPass5500})
            biquad->reset();
    }
    designLayerBiquad(midHighPass, layerHighPass, rate, 450.0, 0.7, 0.0);
    designLayerBiquad(sideHighPass, layerHighPass, rate, 300.0, 0.7, 0.0);
    midHighPass.reset();
    sideHighPass.reset();
    // Filled with -1 so that the first block with ordinary levels differs from the cache and
    // designs the shelves and the peak.
    cachedLevels.fill(-1.0f);
    envelope = 0.0f;
    held[0] = held[1] = 0.0f;
    holdCounter = 0;
    rings.prepare(3, ringSize);
    index = 0;
}

void LayerDrums::setBlock(const ModeLayerConfig& config, float intensity) noexcept
{
    // With the stage off the last amounts stay in place, so a level still above zero keeps the
    // same treatment.
    if (!config.stages[stageDrums])
        return;

    // Intensity 30 gives 0.5, 60 gives 1, and 96 or more gives 1.6.
    const float c = std::clamp(intensity / 60.0f, 0.0f, 1.6f);
    for (int i = 0; i < numTreatments; ++i)
        amounts[(size_t)i] = c * config.drumLevels[i];
    variant = config.drumVariant;
    if (const float amount = amounts[distort]; amount > 0.0f)
    {
        distortDrive = 18.0f * amount + 1.0f;
        distortBias = 0.15f * amount;
        // The bias makes the curve asymmetric; subtracting its own tanh brings zero input back to
        // zero output.
        distortOffset = std::tanh(distortBias);
        // Weak drive is lifted more: a drive near 1 gives about 1.14, while a drive of 19 gives
        // practically 1.
        distortNorm = 1.0f / std::tanh(0.35f * distortDrive + 1.0f);
        distortMix = std::min(0.65f * amount + 0.35f, 1.0f);
    }

    if (!std::equal(cachedLevels.begin(), cachedLevels.end(), config.drumLevels))
    {
        std::copy(config.drumLevels, config.drumLevels + numTreatments, cachedLevels.begin());
        // The shelves and the peak follow the raw levels; only the amounts scale with intensity.
        for (auto& ch : channels)
        {
            designLayerBiquad(ch.highShelf, layerHighShelf, rate, 3500.0, 0.7,
                              9.0 * cachedLevels[bright] + 3.0);
            designLayerBiquad(ch.lowShelf, layerLowShelf, rate, 110.0, 0.7, 7.0 * cachedLevels[thick] + 2.0);
            designLayerBiquad(ch.peak, layerPeak, rate, 240.0, 0.9, 4.0 * cachedLevels[thick] + 1.0);
        }
    }
}

void LayerDrums::process(float& left, float& right, float level) noexcept
{
    // Returning here leaves filters, envelope, rings and index as they were.
    if (level <= 1.0e-4f)
        return;

    float io[2] = {left, right};

    if (const float amount = amounts[thick]; amount > 0.0f)
    {
        const float e = std::abs(io[0] + io[1]) * 0.5f;
        // A rise closes a quarter of the gap per sample, while a fall takes about 2300 samples to
        // halve.
        if (e > envelope)
            envelope += (e - envelope) * 0.25f;
        else
            envelope *= 0.9997f;
        // Quiet input is driven harder: an envelope of 0.15 gives 1, and anything below 0.015
        // meets the cap of 4.
        const float drive = std::min(0.18f / (envelope + 0.03f), 4.0f);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // The shelf and peak act in full whenever the treatment is on; the amount scales only
            // the saturation added after them.
            const float x = channels[ch].peak.process(channels[ch].lowShelf.process(io[ch]));
            io[ch] = x + std::tanh(x * drive) * std::min(amount, 1.0f) * 0.55f;
        }
    }

    if (const float amount = amounts[bright]; amount > 0.0f)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float x = channels[ch].highShelf.process(io[ch]);
            // Only the band above the high-pass is saturated, so the added harmonics leave the low
            // end alone.
            io[ch] =
                x + std::tanh(4.0f * channels[ch].highPass3200.process(x)) * std::min(amount, 1.0f) * 0.3f;
        }

    if (amounts[distort] > 0.0f)
    {
        const float mix = distortMix;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            float y = (std::tanh(io[ch] * distortDrive + distortBias) - distortOffset) * distortNorm;
            y = channels[ch].lowPass5500.process(y);
            io[ch] = mix * 0.9f * y + (1.0f - mix) * io[ch];
        }
    }

    if (const float amount = amounts[clip]; amount > 0.0f)
    {
        // Amount 1 gives a gain of 10 and an output scale of 0.8.
        const float G = 9.0f * amount + 1.0f;
        const float scale = 0.95f - 0.15f * std::min(amount, 1.0f);
        for (auto& sample : io)
        {
            const float x = G * sample;
            float magnitude = std::abs(x);
            // Above 0.85 the curve bends towards 1 and joins the straight part with equal slope: a
            // magnitude of 1 becomes about 0.964.
            if (magnitude > 0.85f)
                magnitude = 0.85f + 0.15f * std::tanh((magnitude - 0.85f) / 0.15f);
            sample = std::copysign(magnitude, x) * scale;
        }
    }

    const std::uint64_t i = index++;

    if (const float amount = amounts[wide]; amount > 0.0f)
    {
        const float mid = (io[0] + io[1]) * 0.5f;
        const float side = (io[0] - io[1]) * 0.5f;
        rings.at(2, i) = midHighPass.process(mid);
        // The lag is 12 ms, 529 samples at 44100 Hz, limited so that it stays inside the ring.
        const auto lag = (std::uint64_t)std::min<double>(std::trunc(0.012 * rate), ringSize - 1);
        const float delayed = rings.at(2, i - lag);
        const float s = sideHighPass.process(side);
        const float sideOut = (0.55f * delayed + 0.9f * s) * std::min(amount, 1.2f) + side;
        // The widened side is added left and subtracted right, so it cancels in a mono sum.
        io[0] = mid + sideOut;
        io[1] = mid - sideOut;
    }

    if (const float amount = amounts[morph]; amount > 0.0f)
    {
        rings.at(0, i) = io[0];
        rings.at(1, i) = io[1];
        const float m = std::min(amount, 1.0f);
        if (variant == 2) // sample and hold
        {
            // At m = 1 a new sample is taken every 10th time, at m = 0.5 every 5th.
            if (++holdCounter >= 1 + (int)(9.0f * m))
            {
                held[0] = io[0];
                held[1] = io[1];
                holdCounter = 0;
            }
            for (size_t ch = 0; ch < 2; ++ch)
                io[ch] = 0.7f * m * held[ch] + (1.0f - 0.7f * m) * io[ch];
        }
        else if (variant == 0) // flanger with feedback
        {
            morphPhase += flangerStep;
            if (morphPhase > 1.0)
                morphPhase -= 1.0;
            // The delay sweeps between 1 and 6 ms, one cycle every 4 s.
            const double back = (0.0025 * std::sin(twoPi * morphPhase) + 0.0035) * rate;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = rings.readBack(ch, i, back);
                // The delayed sample goes back into the slot just written, after the read. The
                // factor is at most 0.5, so the feedback dies away.
                rings.at(ch, i) += 0.5f * m * x;
                io[ch] = 0.6f * m * x + (1.0f - 0.45f * m) * io[ch];
            }
        }
        else if (variant == 1) // vibrato
        {
            morphPhase += vibratoStep;
            if (morphPhase > 1.0)
                morphPhase -= 1.0;
            // At m = 1 the delay swings between 2.8 and 5.2 ms and the output is the delayed
            // signal alone; a smaller m narrows the swing and mixes in more of the direct signal.
            const double back = (0.0012 * m * std::sin(twoPi * morphPhase) + 0.004) * rate;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = rings.readBack(ch, i, back);
                io[ch] = (1.0f - m) * io[ch] + m * x;
            }
        }
    }

    left = left + (io[0] - left) * level;
    right = right + (io[1] - right) * level;
}

} // namespace quorvane

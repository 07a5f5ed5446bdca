/*
 * Darkens a stereo signal with two low-pass filters in series and blends the result with the input
 * by level. Block settings supply the base cutoff, sweep length and opening; processing combines
 * them into a target every few samples and moves both filters towards it along a ramp.
 */
#include "LayerMuffle.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

void LayerMuffle::prepare(double sampleRate, int blockSize)
{
    rate = sampleRate;
    const juce::dsp::ProcessSpec spec{sampleRate, (juce::uint32)std::max(blockSize, 1), 2};
    for (auto* filter : {&first, &second})
    {
        filter->setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        filter->prepare(spec);
        filter->setCutoffFrequency(1400.0f);
    }
    first.setResonance(1.0f);
    second.setResonance(0.7071f);
    rampCurrent = rampTarget = 1400.0f;
    rampStep = 0.0f;
    rampRemaining = 0;
    rampLength = (int)std::floor(0.08 * rate);
    counter = 0;
    reset();
}

void LayerMuffle::reset() noexcept
{
    first.reset();
    second.reset();
}

void LayerMuffle::setBlock(const ModeLayerConfig& config, float lvl) noexcept
{
    // A depth of zero or less keeps the previous resonance.
    if (config.muffleDepth != first.getResonance() && config.muffleDepth > 0.0f)
        first.setResonance(config.muffleDepth);
    baseHz = config.muffleHz;
    sweepBars = config.muffleMode;
    // At lvl 1 the cutoff is unchanged; at 0 it is 3.5 times higher.
    opening = (1.0f - lvl) * 2.5f + 1.0f;
}

void LayerMuffle::process(float& left, float& right, float level, double beat) noexcept
{
    if (level <= 1.0e-4f)
    {
        // Zeroing the counter makes the first sample after a bypass retune at once.
        counter = 0;
        return;
    }

    const bool retune = counter == 0;
    counter = (counter + 1) % retuneInterval;
    if (retune)
    {
        double f = baseHz;
        if (sweepBars > 0)
        {
            const double cycle = 4.0 * sweepBars;
            double x = std::fmod(beat, cycle);
            // fmod keeps the sign of the beat, so a negative beat is moved up into the cycle.
            if (x < 0.0)
                x += cycle;
            x /= cycle;
            // The factor runs from 1 at the cycle's start to about 3.03 in its middle and back;
            // with 2 bars the top is at beat 4.
            f *= std::pow(2.0, 1.6 * (0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * x)));
        }
        f *= opening;
        f = f < 200.0 ? 200.0 : std::min(f, 0.45 * rate);

        if ((float)f != rampTarget)
        {
            rampTarget = (float)f;
            rampRemaining = rampLength;
            rampStep = rampLength > 0 ? (rampTarget - rampCurrent) / (float)rampLength : 0.0f;
        }
        // The last stretch lands exactly on the target, so the ramp cannot overshoot or leave
        // rounding errors.
        if (rampRemaining <= retuneInterval)
        {
            rampCurrent = rampTarget;
            rampRemaining = 0;
        }
        else
        {
            rampCurrent += rampStep * (float)retuneInterval;
            rampRemaining -= retuneInterval;
        }
        first.setCutoffFrequency(rampCurrent);
        second.setCutoffFrequency(rampCurrent);
    }

    left = left + (1.12f * second.processSample(0, first.processSample(0, left)) - left) * level;
    right = right + (1.12f * second.processSample(1, first.processSample(1, right)) - right) * level;
}

} // namespace quorvane

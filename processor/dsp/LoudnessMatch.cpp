/*
 * Follows the power of the dry and wet signals, derives one gain from them and glides the wet
 * towards it, then limits its stereo width. In each chunk trackDry has to see the dry input first,
 * because targetGain, called from apply, reads the dryBlock, dryFollower and dryHeld it leaves
 * behind. The wet is measured before the gain is applied, so the gain does not feed back into its
 * own target. prepare sets the rate-dependent coefficients and must come before both.
 */
#include "LoudnessMatch.h"

#include "MeanSquare.h"

#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
constexpr double followerSeconds = 0.4;
constexpr double holdSeconds = 3.0;
constexpr double ceilingFactor = 1.4125375446227544; // 10^0.15, +3 dB
// About -24 dBFS: a wet signal quieter than this is never turned down, even over a silent dry.
constexpr double ceilingFloorRms = 0.063;
constexpr double liftFactor = 0.398; // about -8 dB
constexpr double maxLift = 2.8;
constexpr double attackSeconds = 0.15;
constexpr double releaseSeconds = 1.5;
constexpr double sideLowHz = 120.0;
constexpr double energySeconds = 0.3;
constexpr float maxSideToMid = 1.5f;
} // namespace

void LoudnessMatch::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    dryFollower = wetFollower = dryHeld = dryBlock = 0.0;
    gain = 1.0;
    sideLow = midPower = sidePower = 0.0f;
    sideGain = 1.0f;
    sideLowCoeff = (float)(1.0 - std::exp(-juce::MathConstants<double>::twoPi * sideLowHz / sampleRate));
    energyCoeff = (float)(1.0 - std::exp(-1.0 / (energySeconds * sampleRate)));
    attackStep = 1.0 - std::exp(-1.0 / (sampleRate * attackSeconds));
    releaseStep = 1.0 - std::exp(-1.0 / (sampleRate * releaseSeconds));
    // No chunk has length -1, so the next updateDecays recomputes for the new rate.
    decaysLength = -1;
}

void LoudnessMatch::updateDecays(int numSamples) noexcept
{
    if (numSamples == decaysLength)
        return;
    decaysLength = numSamples;
    // Scaled by length so that two chunks of 64 decay as far as one of 128; a length of 0 gives 1
    // and leaves the followers unchanged.
    followerDecay = std::exp(-numSamples / (followerSeconds * sampleRate));
    holdDecay = std::exp(-numSamples / (holdSeconds * sampleRate));
}

double LoudnessMatch::trackDry(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    dryBlock = meanSquare(buffer, numSamples);
    updateDecays(numSamples);
    const double d = followerDecay;
    dryFollower = (1.0 - d) * dryBlock + d * dryFollower;
    // Rises with the follower at once but sinks with a 3 s time constant, so a short pause does
    // not pull the ceiling straight down.
    dryHeld = std::max(holdDecay * dryHeld, dryFollower);
    return dryHeld;
}

double LoudnessMatch::targetGain(double wetRms, float outputGain, bool bypass) const noexcept
{
    if (bypass)
        return 1.0;

    // With a held dry RMS of 0.1 and outputGain 1 the ceiling is 0.141, so a wet RMS of 0.5 gets a
    // gain of 0.28. Over a silent dry the 0.063 floor takes over and gives 0.126.
    const double ceiling = std::sqrt(dryHeld) * ceilingFactor * outputGain;
    // The ceiling holds even with the match disabled: a runaway wet is always turned down.
    if (wetRms > ceiling && wetRms > ceilingFloorRms)
        return std::max(ceilingFloorRms, ceiling) / wetRms;

    // The lower bounds prevent lifting near-silence, including a pause where dryFollower still
    // decays but dryBlock has already dropped.
    if (enabled && wetRms < ceiling && dryFollower > 1e-5 && dryBlock > 1e-6 && wetRms > 1e-5)
    {
        // A dry RMS of 0.1 gives a floor of 0.0398: a wet of 0.02 is lifted by 1.99, while 0.01
        // would need 3.98 and stops at 2.8.
        const double floor = std::sqrt(dryFollower) * liftFactor * outputGain;
        if (wetRms < floor)
            return std::min(floor / wetRms, maxLift);
    }
    return 1.0;
}

void LoudnessMatch::apply(juce::AudioBuffer<float>& buffer, int numSamples, float outputGain,
                          bool bypass) noexcept
{
    const int n = juce::jlimit(0, buffer.getNumSamples(), numSamples);
    updateDecays(n);
    const double d = followerDecay;
    wetFollower = (1.0 - d) * meanSquare(buffer, n) + d * wetFollower;

    const double target = targetGain(std::sqrt(wetFollower), outputGain, bypass);
    // Turning down uses the 0.15 s constant, coming back up the slower 1.5 s one.
    const double c = target < gain ? attackStep : releaseStep;

    const int channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();
    const double next = gain + (target - gain) * c;
    if (std::memcmp(&next, &gain, sizeof gain) == 0)
    {
        // The glide rests where another step leaves it, so every sample of the chunk takes this gain.
        const float g = (float)gain;
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::multiply(data[ch], g, n);
    }
    else
        for (int i = 0; i < n; ++i)
        {
            gain += (target - gain) * c;
            const float g = (float)gain;
            for (int ch = 0; ch < channels; ++ch)
                data[ch][i] *= g;
        }

    if (enabled && !bypass && channels == 2)
        guardStereo(buffer, n);
}

void LoudnessMatch::guardStereo(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getWritePointer(1);
    for (int i = 0; i < numSamples; ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]);
        const float side = 0.5f * (left[i] - right[i]);
        sideLow += (side - sideLow) * sideLowCoeff;
        // Only the side above about 120 Hz survives: the lows leave mono.
        const float s = side - sideLow;
        midPower += (mid * mid - midPower) * energyCoeff;
        sidePower += (s * s - sidePower) * energyCoeff;
        // With mid power 0.01 and side power 0.06 the threshold is 0.015, so the limit is
        // sqrt(0.015 / 0.06) = 0.5, which brings the side back to 1.5 times the mid. The 1e-12
        // keeps silence from dividing by zero.
        const float limit = sidePower > maxSideToMid * midPower + 1e-12f
                                ? std::sqrt(maxSideToMid * midPower / sidePower)
                                : 1.0f;
        // Narrowing reacts four times as fast as widening.
        sideGain += (limit - sideGain) * (limit < sideGain ? 4.0f * energyCoeff : energyCoeff);
        left[i] = mid + sideGain * s;
        right[i] = mid - sideGain * s;
    }
}

} // namespace quorvane

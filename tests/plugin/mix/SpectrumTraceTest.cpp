/*
 * Holds SpectrumTrace to two standards: its stored, faster answer must equal the static
 * calculation from the raw levels, and that answer must have the right size. A trace is given
 * levels with update() and then asked for positions x from 0 to 1 at some sample rate.
 */
#include "mix/ui/SpectrumTrace.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

using quorvane::mix::SpectrumTrace;

namespace
{
std::array<float, SpectrumTrace::numBins> randomLevels(int seed)
{
    juce::Random random(seed);
    std::array<float, SpectrumTrace::numBins> levels{};
    // About one bin in eight is at -120 dB, the rest lie between -110 and 0, so silent and loud
    // bins stand side by side.
    for (auto& l : levels)
        l = random.nextInt(8) == 0 ? -120.0f : -110.0f + 110.0f * random.nextFloat();
    return levels;
}
} // namespace

TEST(SpectrumTraceTest, DrawsEveryPointAsTheLevelsThemselvesGiveItAndFollowsEachUpdate)
{
    SpectrumTrace trace;
    // The second set goes into the same trace, so anything kept from the first would show.
    for (const int seed : {1, 2})
    {
        const auto levels = randomLevels(seed);
        trace.update(levels);
        for (const double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0})
            for (int step = 0; step <= 516; ++step)
            {
                // Every second pixel of a graph 1032 wide, both ends included. The results must be
                // equal to the last bit, so both ways have to add up in the same order.
                const float x = (float)(2 * step) / 1032.0f;
                ASSERT_EQ(trace.levelAt(x, rate), SpectrumTrace::levelAt(levels, x, rate))
                    << "x " << x << " rate " << rate << " seed " << seed;
            }
    }
}

TEST(SpectrumTraceTest, AveragesThePowerOfTheBinsAroundTheFrequencyAndTiltsThreeDecibelsPerOctave)
{
    std::array<float, SpectrumTrace::numBins> levels{};
    levels.fill(-120.0f);
    SpectrumTrace trace;
    trace.update(levels);
    // Silence floors at -120 dB before the tilt; at 1 kHz there is none.
    EXPECT_NEAR(trace.levelAt(std::log(50.0f) / std::log(1000.0f), 48000.0), -120.0f, 1e-3f);
    // 2 kHz at 48 kHz spans bins 161..181; one loud bin among them shows as its share of the power.
    levels[170] = 0.0f;
    trace.update(levels);
    // x runs over three decades from 20 Hz, so log(100) / log(1000) is 20 x 100 = 2000 Hz.
    const float x = std::log(100.0f) / std::log(1000.0f);
    // One full bin among 21 gives 10 log10(1 / 21) = -13.2 dB, and the octave above 1 kHz adds 3,
    // so about -10.2 dB.
    EXPECT_NEAR(trace.levelAt(x, 48000.0), 10.0f * std::log10(1.0f / 21.0f) + 3.0f, 0.05f);
}

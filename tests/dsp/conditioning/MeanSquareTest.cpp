/*
 * Checks that meanSquare averages squared samples over channels times the given sample count, and
 * returns zero when either factor is zero.
 */
#include "processor/dsp/MeanSquare.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

TEST(MeanSquare, AveragesOverEveryChannelAndSample)
{
    juce::AudioBuffer<float> b(2, 4);
    b.clear();
    for (int i = 0; i < 4; ++i)
        b.setSample(0, i, i % 2 == 0 ? 0.5f : -0.5f);
    EXPECT_DOUBLE_EQ(meanSquare(b, 4), 0.125); // 0.25 on one channel, silence on the other
    EXPECT_DOUBLE_EQ(meanSquare(b, 2), 0.125);

    // Just the first sample of each channel counts here: 0.5 and 2.0 square to 0.25 and 4.0, mean
    // 2.125.
    b.setSample(1, 0, 2.0f);
    EXPECT_DOUBLE_EQ(meanSquare(b, 1), (0.25 + 4.0) / 2.0);
}

TEST(MeanSquare, EmptyBuffersGiveZero)
{
    juce::AudioBuffer<float> noChannels(0, 16), someSamples(2, 16);
    someSamples.clear();
    EXPECT_EQ(meanSquare(noChannels, 16), 0.0);
    EXPECT_EQ(meanSquare(someSamples, 0), 0.0);
}

} // namespace
} // namespace quorvane

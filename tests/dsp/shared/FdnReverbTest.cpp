/*
 * Feeds silence, impulses and a sine through FdnReverb, which processes a stereo pair in place and
 * leaves only the reverberated signal in it. Since the delay lines hold exact zeros until sound
 * has travelled through them, the index of the first non-zero output sample reveals which line it
 * took. Other tests check line lengths, loop gains, independence from block size, and clearing.
 */
#include "processor/dsp/FdnReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvane
{
namespace
{

struct Stereo
{
    explicit Stereo(int n) : left((size_t)n, 0.0f), right((size_t)n, 0.0f) {}
    std::vector<float> left, right;
    int size() const { return (int)left.size(); }
};

// Compares with exact zero, so even a tiny residue counts as sound; -1 means the whole channel is
// silent.
int firstNonZero(const std::vector<float>& v)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return (int)i;
    return -1;
}

FdnReverb preparedAt(double rate)
{
    FdnReverb reverb;
    reverb.prepare(rate, 2.0, 5000.0, 0.3f);
    return reverb;
}

TEST(FdnReverb, SilenceInGivesExactSilenceOut)
{
    auto reverb = preparedAt(44100.0);
    Stereo s(8192);
    reverb.process(s.left.data(), s.right.data(), s.size());
    EXPECT_EQ(firstNonZero(s.left), -1);
    EXPECT_EQ(firstNonZero(s.right), -1);
}

struct ImpulseCase
{
    double rate;
    bool leftInput;
    int sameSide;  // first output sample on the channel the impulse entered
    int otherSide; // first output sample on the other channel, reached only through the mix
};

class FdnReverbImpulse : public ::testing::TestWithParam<ImpulseCase>
{
};

TEST_P(FdnReverbImpulse, FirstOutputsArriveAfterTheShortestLines)
{
    const auto c = GetParam();
    auto reverb = preparedAt(c.rate);
    // Long enough for the latest arrival tested, 1122 + 1444 = 2566.
    Stereo s(4096);
    (c.leftInput ? s.left : s.right)[0] = 1.0f;
    reverb.process(s.left.data(), s.right.data(), s.size());
    EXPECT_EQ(firstNonZero(c.leftInput ? s.left : s.right), c.sameSide);
    EXPECT_EQ(firstNonZero(c.leftInput ? s.right : s.left), c.otherSide);
}

INSTANTIATE_TEST_SUITE_P(Rates, FdnReverbImpulse,
                         ::testing::Values(ImpulseCase{44100.0, true, 1031, 1031 + 1327},
                                           ImpulseCase{44100.0, false, 1327, 1327 + 1031},
                                           ImpulseCase{48000.0, true, 1122, 1122 + 1444}));

TEST(FdnReverb, ImpulseResponseDoesNotDependOnBlockSize)
{
    auto whole = preparedAt(44100.0);
    auto pieces = preparedAt(44100.0);
    Stereo a(6000), b(6000);
    a.left[0] = b.left[0] = 1.0f;
    a.right[17] = b.right[17] = -0.5f;
    whole.process(a.left.data(), a.right.data(), a.size());
    // Piece lengths run 1, 14, 27 and so on up to 105, then wrap to 21, so the cuts fall at
    // irregular places in the delay lines. The results must be equal to the last bit.
    for (int offset = 0, len = 1; offset < b.size(); offset += len, len = len % 97 + 13)
    {
        const int n = std::min(len, b.size() - offset);
        pieces.process(b.left.data() + offset, b.right.data() + offset, n);
    }
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(FdnReverb, LineLengthsScaleWithTheRate)
{
    // Lengths scale from the 44.1 kHz ones with the fraction dropped, not rounded: 1523 * 48000 /
    // 44100 = 1657.69 gives 1657.
    const int at48k[] = {1122, 1444, 1657, 1960, 2234, 2611, 3050, 3486};
    const int at441k[] = {1031, 1327, 1523, 1801, 2053, 2399, 2803, 3203};
    const auto r48 = preparedAt(48000.0);
    const auto r441 = preparedAt(44100.0);
    for (int i = 0; i < FdnReverb::numLines; ++i)
    {
        EXPECT_EQ(r48.lineLength(i), at48k[i]) << "line " << i;
        EXPECT_EQ(r441.lineLength(i), at441k[i]) << "line " << i;
    }
}

TEST(FdnReverb, LoopGainFallsSixtyDecibelsOverTheDecayTime)
{
    const auto reverb = preparedAt(44100.0);
    EXPECT_NEAR(reverb.lineGain(0), 0.9224, 1e-4);
    for (int i = 0; i < FdnReverb::numLines; ++i)
    {
        // How often sound goes round this line in the 2 seconds of decay. Sixty decibels is a
        // factor of 0.001, so the first line, with 85.5 passes, needs a gain of 0.001^(1/85.5),
        // about 0.9224.
        const double passes = 2.0 * 44100.0 / reverb.lineLength(i);
        EXPECT_NEAR(std::pow((double)reverb.lineGain(i), passes), 0.001, 1e-6) << "line " << i;
    }
}

TEST(FdnReverb, EmptyOrNegativeBlocksLeaveTheBuffersUntouched)
{
    auto reverb = preparedAt(44100.0);
    for (const int n : {0, -1, -64})
    {
        float left[4] = {0.25f, -1.0f, 3.0f, 0.5f};
        float right[4] = {1.0f, 2.0f, -3.0f, 4.0f};
        reverb.process(left, right, n);
        EXPECT_EQ(left[0], 0.25f);
        EXPECT_EQ(left[2], 3.0f);
        EXPECT_EQ(right[1], 2.0f);
        EXPECT_EQ(right[3], 4.0f);
    }
}

TEST(FdnReverb, ClearRemovesTheTailAtOnce)
{
    auto reverb = preparedAt(44100.0);
    Stereo feed(3000);
    for (int i = 0; i < feed.size(); ++i)
        feed.left[(size_t)i] = feed.right[(size_t)i] = std::sin(0.05f * (float)i);
    reverb.process(feed.left.data(), feed.right.data(), feed.size());
    // Makes sure there is a tail to remove; otherwise the checks after clear() would prove
    // nothing.
    ASSERT_GT(std::abs(feed.left.back()) + std::abs(feed.right.back()), 0.0f);

    reverb.clear();
    Stereo after(4000);
    // Placed late so that a leftover tail would sound before sample 2531, where the impulse first
    // emerges. The crossing to the right arrives at 3858, still inside the 4000 samples.
    after.left[1500] = 1.0f; // new input after the clear
    reverb.process(after.left.data(), after.right.data(), after.size());
    EXPECT_EQ(firstNonZero(after.left), 1500 + 1031);
    EXPECT_EQ(firstNonZero(after.right), 1500 + 1031 + 1327);
}

} // namespace
} // namespace quorvane

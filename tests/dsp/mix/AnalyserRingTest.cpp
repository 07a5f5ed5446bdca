/*
 * Checks AnalyserRing, which averages two channels to mono, keeps the newest samples and hands
 * them out oldest first. Samples are consecutive whole numbers, so a value read back tells which
 * push it came from and an average or order gone wrong shows at once. The first tests push and
 * copy on one thread, across the wrap too; the last has a writer thread push while the test thread
 * copies.
 */
#include "mix/dsp/AnalyserRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane::mix
{
namespace
{

// Pushes `from` to `to` inclusive, one sample per call. The channels differ by 2, so taking one of
// them instead of the average would be off by 1.
void pushCounting(AnalyserRing& ring, int from, int to)
{
    for (int v = from; v <= to; ++v)
    {
        const float left = (float)v + 1.0f, right = (float)v - 1.0f; // mono average v
        ring.push(&left, &right, 1);
    }
}

TEST(AnalyserRing, CopyLatestGivesTheNewestSamplesOldestFirst)
{
    auto ring = std::make_unique<AnalyserRing>();
    pushCounting(*ring, 1, 10);
    std::vector<float> four(4), sixteen(16);
    ring->copyLatest(four.data(), 4);
    EXPECT_EQ(four, (std::vector<float>{7, 8, 9, 10}));
    ring->copyLatest(sixteen.data(), 16);
    // Asking for more than was pushed gives zeros in front: 16 requested and 10 written leave 6.
    EXPECT_EQ(sixteen, (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(AnalyserRing, WrapsAfterItsSizeAndCountsEverySample)
{
    auto ring = std::make_unique<AnalyserRing>();
    // One more than the ring holds, so exactly the oldest sample is lost: 2 to 8193 are 8192
    // values.
    pushCounting(*ring, 1, 8193);
    EXPECT_EQ(ring->getWrittenCount(), 8193);
    std::vector<float> all(AnalyserRing::size);
    ring->copyLatest(all.data(), AnalyserRing::size);
    EXPECT_EQ(all.front(), 2.0f); // sample 1 was overwritten by 8193
    EXPECT_EQ(all.back(), 8193.0f);
    // These average to 0, which differs from the 8193 before it, so the copy must have picked up
    // the newest sample.
    const float left = 1.0f, right = -1.0f;
    ring->push(&left, &right, 1);
    ring->copyLatest(all.data(), 1);
    EXPECT_EQ(all[0], 0.0f);
}

// The graph's timer reads while the audio thread writes: under ThreadSanitizer this must report nothing.
// A copy may mix in samples written meanwhile, but only ones that were really written.
TEST(AnalyserRing, ReaderRacingTheWriterSeesOnlyWrittenSamples)
{
    auto ring = std::make_unique<AnalyserRing>();
    constexpr int blocks = 4000, blockSize = 64;
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            std::vector<float> block(blockSize);
            float v = 1.0f;
            for (int b = 0; b < blocks; ++b)
            {
                for (auto& s : block)
                    s = v++;
                // The same data on both channels makes the mono average equal v itself. The values
                // reach 256000, which a float still holds exactly.
                ring->push(block.data(), block.data(), blockSize);
            }
            done = true;
        });
    std::vector<float> copy(512);
    while (!done.load())
    {
        ring->copyLatest(copy.data(), (int)copy.size());
        // Zero is allowed because slots not yet written still hold it. A fraction or a value above
        // 256000 could not have come from the writer.
        for (float s : copy)
            ASSERT_TRUE(s >= 0.0f && s <= (float)(blocks * blockSize) && s == std::floor(s)) << s;
    }
    // Joined before the final checks, so the count and the newest sample can no longer change.
    writer.join();
    EXPECT_EQ(ring->getWrittenCount(), blocks * blockSize);
    ring->copyLatest(copy.data(), 1);
    EXPECT_EQ(copy[0], (float)(blocks * blockSize));
}

} // namespace
} // namespace quorvane::mix

/*
 * Checks how KeyDetectFeed turns audio of various rates and channel layouts into a low-passed,
 * decimated mono stream waiting in a FIFO. The usual path is pushMix(), which renders tones block
 * by block into push(), then drain(), which empties the FIFO through read() so that sample count
 * and level can be compared with expected values. Where exact samples matter, two feeds get the
 * same input and differ in one respect, such as block sizes, reading method or a repeated
 * prepare(), and their outputs are compared. Other tests fill the FIFO to its limit to see what is
 * dropped and whether push() allocates.
 */
#include "processor/dsp/KeyDetectFeed.h"
#include "support/AllocationGuard.h"
#include "support/ToneMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quorvane
{
namespace
{
using test::ToneMix;

// A full FIFO holds one sample fewer than its storage, so the tests that fill it expect this count
// and not fifoSize.
constexpr int capacity = KeyDetectFeed::fifoSize - 1;

// Pushes `total` samples of the mix, cut into blocks of the given sizes (repeated), starting at `start`.
void pushMix(KeyDetectFeed& feed, const ToneMix& mix, double rate, juce::int64 total,
             std::vector<int> blockSizes = {512}, int channels = 2, juce::int64 start = 0)
{
    // Allocated once at the largest block size; the loop then wraps the first n samples in a view,
    // so smaller blocks need no buffer of their own.
    juce::AudioBuffer<float> block(channels, *std::max_element(blockSizes.begin(), blockSizes.end()));
    size_t which = 0;
    for (juce::int64 done = 0; done < total;)
    {
        // The sizes are used in turn and the last block is cut to what remains: 44100 samples in
        // blocks of 512 make 86 full blocks and one of 68.
        const int n = (int)std::min<juce::int64>(blockSizes[which++ % blockSizes.size()], total - done);
        juce::AudioBuffer<float> view(block.getArrayOfWritePointers(), channels, 0, n);
        // The position counts from `start`, not from the block, so a tone runs on without a phase
        // jump across blocks and across calls that continue where the last one stopped.
        test::renderMono(view, mix, start + done, rate);
        feed.push(view, n);
        done += n;
    }
}

// Takes out everything waiting, in order, and trims the result to the count read() reports.
std::vector<float> drain(KeyDetectFeed& feed)
{
    std::vector<float> out((size_t)feed.getNumReady());
    out.resize((size_t)feed.read(out.data(), (int)out.size()));
    return out;
}

// Largest absolute value from index `from` to the end. Callers pass a later index to leave out the
// filter's settling; an empty range gives 0.
float peakOf(const std::vector<float>& v, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < v.size(); ++i)
        p = std::max(p, std::abs(v[i]));
    return p;
}

// One input rate with the decimation, feed rate and low-pass corner that prepare() must derive
// from it.
struct RateCase
{
    double sampleRate;
    int decimation;
    double feedRate;
    float lowPassHz;
};

class KeyDetectFeedRates : public testing::TestWithParam<RateCase>
{
};

TEST_P(KeyDetectFeedRates, DecimatesToTheFeedRateBehindTheLowPass)
{
    const auto& p = GetParam();
    auto feed = std::make_unique<KeyDetectFeed>();
    feed->prepare(p.sampleRate);
    EXPECT_EQ(feed->getDecimation(), p.decimation);
    EXPECT_NEAR(feed->getFeedRate(), p.feedRate, 0.01);
    EXPECT_FLOAT_EQ(feed->getLowPassHz(), p.lowPassHz);

    // One second of a 200 Hz tone gives one FIFO sample per `decimation` input samples, at full level.
    const auto total = (juce::int64)p.sampleRate;
    // Blocks of 333 are not a multiple of 4 or 2, so at those decimations groups of input samples
    // straddle the block borders.
    pushMix(*feed, ToneMix{{200.0, 0.5f}}, p.sampleRate, total, {333});
    const auto fed = drain(*feed);
    // The division rounds down: at 96000 Hz, 96000 / 9 gives 10666 samples and the unfinished last
    // group stays out of the FIFO.
    EXPECT_EQ((juce::int64)fed.size(), total / p.decimation);
    EXPECT_NEAR(peakOf(fed, fed.size() / 2), 0.5f, 0.03f);
}

// The corner stays at 2400 Hz until 0.45 of the feed rate falls below it: at 4000 Hz that is 1800
// Hz. At 96000 Hz a decimation of 9 gives a feed of about 10667 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, KeyDetectFeedRates,
                         testing::Values(RateCase{44100.0, 4, 11025.0, 2400.0f},
                                         RateCase{48000.0, 4, 12000.0, 2400.0f},
                                         RateCase{22050.0, 2, 11025.0, 2400.0f},
                                         RateCase{8000.0, 1, 8000.0, 2400.0f},
                                         RateCase{96000.0, 9, 96000.0 / 9.0, 2400.0f},
                                         // A feed slower than 5333 Hz pulls the low-pass under 2400 Hz.
                                         RateCase{4000.0, 1, 4000.0, 1800.0f}));

// A feed that was never prepared must already behave as for 44100 Hz input, since other tests here
// push at that rate without calling prepare().
TEST(KeyDetectFeed, ConstructedForAn11025HzFeed)
{
    auto feed = std::make_unique<KeyDetectFeed>();
    EXPECT_EQ(feed->getDecimation(), 4);
    EXPECT_EQ(feed->getFeedRate(), 11025.0);
    EXPECT_EQ(feed->getNumReady(), 0);
}

TEST(KeyDetectFeed, HighTonesAreFilteredBeforeDecimation)
{
    // 7000 Hz lies above half of both feed rates, so without the filter it would fold down to 4025
    // Hz at 11025 Hz and to 5000 Hz at 12000 Hz. The limit of a tenth of the input level is 0.05.
    for (const double rate : {44100.0, 48000.0})
    {
        auto feed = std::make_unique<KeyDetectFeed>();
        feed->prepare(rate);
        pushMix(*feed, ToneMix{{7000.0, 0.5f}}, rate, (juce::int64)rate);
        const auto fed = drain(*feed);
        EXPECT_LT(peakOf(fed, fed.size() / 2), 0.1f * 0.5f) << rate;
    }
}

TEST(KeyDetectFeed, PartialSumsCarryAcrossBlocks)
{
    const ToneMix mix{{220.0, 0.4f}, {1300.0, 0.2f}};
    auto whole = std::make_unique<KeyDetectFeed>();
    auto ragged = std::make_unique<KeyDetectFeed>();
    pushMix(*whole, mix, 44100.0, 44101, {44101});
    // The small and odd sizes end blocks at different points within a group of four, so the
    // unfinished sum and the filter state must both survive from one push() to the next.
    pushMix(*ragged, mix, 44100.0, 44101, {1, 3, 7, 2, 511, 5});
    const auto a = drain(*whole), b = drain(*ragged);
    // 44101 is 4 * 11025 + 1, so the last input sample opens a group that never completes and
    // yields no output.
    EXPECT_EQ(a.size(), 44101u / 4u);
    // Compared exactly, not within a tolerance: block sizes must not change a single bit.
    EXPECT_EQ(a, b);
}

// One channel layout. Two channels are averaged, so a 0.5 tone on the left alone peaks at 0.25,
// while a mono input keeps its full 0.5.
struct LayoutCase
{
    const char* name;
    int channels;
    std::vector<float> channelGains; // each channel carries the tone times its gain
    float expectedPeak;
};

class KeyDetectFeedLayouts : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(KeyDetectFeedLayouts, MixesTheFirstTwoChannelsToMono)
{
    const auto& p = GetParam();
    auto feed = std::make_unique<KeyDetectFeed>();
    const ToneMix tone{{200.0, 0.5f}};
    juce::AudioBuffer<float> block(p.channels, 441);
    for (int k = 0; k < 100; ++k)
    {
        // The sample index runs on over the blocks (k * 441 + i), which keeps the tone continuous.
        // 441 is not a multiple of 4, so groups cross the block borders here too.
        for (int ch = 0; ch < p.channels; ++ch)
            for (int i = 0; i < 441; ++i)
                block.setSample(ch, i, p.channelGains[(size_t)ch] * tone.at(k * 441 + i, 44100.0));
        feed->push(block, 441);
    }
    const auto fed = drain(*feed);
    EXPECT_EQ(fed.size(), 100u * 441u / 4u);
    EXPECT_NEAR(peakOf(fed, fed.size() / 2), p.expectedPeak, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyDetectFeedLayouts,
                         testing::Values(LayoutCase{"Mono", 1, {1.0f}, 0.5f},
                                         LayoutCase{"Stereo", 2, {1.0f, 0.0f}, 0.25f},
                                         LayoutCase{"OppositeChannelsCancel", 2, {1.0f, -1.0f}, 0.0f},
                                         LayoutCase{"ThirdChannelIgnored", 3, {1.0f, -1.0f, 1.0f}, 0.0f}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// With no channel to read from, push() must return without feeding anything, even though it is
// told there are 512 samples.
TEST(KeyDetectFeed, NoChannelsPushesNothing)
{
    auto feed = std::make_unique<KeyDetectFeed>();
    juce::AudioBuffer<float> none(0, 512);
    feed->push(none, 512);
    EXPECT_EQ(feed->getNumReady(), 0);
}

TEST(KeyDetectFeed, FullFifoDropsNewSamplesUntilReadFrom)
{
    auto feed = std::make_unique<KeyDetectFeed>();
    // Silence fills the FIFO exactly; a tone pushed after that must not displace it.
    pushMix(*feed, ToneMix{}, 44100.0, (juce::int64)capacity * 4);
    EXPECT_EQ(feed->getNumReady(), capacity);
    // This offers 11025 more samples to a full FIFO. The count must stay put, and the silence read
    // back below shows that the oldest samples were kept.
    pushMix(*feed, ToneMix{{200.0, 0.5f}}, 44100.0, 44100, {512}, 2, (juce::int64)capacity * 4);
    EXPECT_EQ(feed->getNumReady(), capacity);

    std::vector<float> first(1000);
    ASSERT_EQ(feed->read(first.data(), 1000), 1000);
    EXPECT_EQ(peakOf(first, 0), 0.0f);

    // Room for 1000 again: the next 1000 samples are the tone, the rest still dropped.
    pushMix(*feed, ToneMix{{200.0, 0.5f}}, 44100.0, 44100);
    EXPECT_EQ(feed->getNumReady(), capacity);
    const auto rest = drain(*feed);
    ASSERT_EQ(rest.size(), (size_t)capacity);
    // What was left after the read, capacity - 1000 samples, must still be silence; the tone may
    // begin only in the last 1000.
    EXPECT_EQ(peakOf(std::vector<float>(rest.begin(), rest.end() - 1000), 0), 0.0f);
    // Skips the first 500 tone samples so that the level is measured once the filter has settled.
    EXPECT_NEAR(peakOf(rest, rest.size() - 500), 0.5f, 0.03f);
}

TEST(KeyDetectFeed, FifoSurvivesRePrepare)
{
    const ToneMix tone{{330.0, 0.4f}};
    auto feed = std::make_unique<KeyDetectFeed>();
    auto reference = std::make_unique<KeyDetectFeed>();
    pushMix(*feed, tone, 44100.0, 44100);
    pushMix(*reference, tone, 44100.0, 44100);

    // Three rate changes in a row while 11025 samples wait. prepare() may reset the filter and the
    // decimation but must leave the FIFO alone.
    feed->prepare(48000.0);
    feed->prepare(44100.0);
    feed->prepare(48000.0);
    EXPECT_EQ(feed->getNumReady(), 11025);
    EXPECT_EQ(feed->getFeedRate(), 12000.0);

    // Samples that waited come out as they were fed; later ones follow at the new rate.
    pushMix(*feed, tone, 48000.0, 48000);
    const auto fed = drain(*feed);
    const auto expected = drain(*reference);
    ASSERT_EQ(fed.size(), 11025u + 12000u);
    // The range compared is as long as `expected`, so this covers the 11025 samples fed before the
    // rate changes and not the 12000 after them.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), fed.begin()));
}

TEST(KeyDetectFeed, BlockReadsMatchCopyingReadsAcrossTheWrap)
{
    // Two feeds with the same input: one read as the editor does (two blocks of the storage, 2048 at a
    // time), one with read(). Enough passes the end of the storage several times.
    const ToneMix mix{{180.0, 0.3f}, {900.0, 0.2f}};
    auto blocks = std::make_unique<KeyDetectFeed>();
    auto copies = std::make_unique<KeyDetectFeed>();
    std::vector<float> viaBlocks, viaCopies, scratch(2048);
    for (int round = 0; round < 40; ++round)
    {
        // Each round feeds 5000 samples and starts 20000 input samples later, so the tones stay
        // continuous. Both feeds get identical calls.
        pushMix(*blocks, mix, 44100.0, 4 * 5000, {512}, 2, round * 20000);
        pushMix(*copies, mix, 44100.0, 4 * 5000, {512}, 2, round * 20000);
        // Fewer than 2048 samples are left waiting after each round and are joined by the next
        // 5000, so the read position drifts against the storage end and some reads get split
        // there.
        while (blocks->getNumReady() >= 2048)
        {
            int s1, n1, s2, n2;
            blocks->prepareToRead(2048, s1, n1, s2, n2);
            ASSERT_EQ(n1 + n2, 2048);
            viaBlocks.insert(viaBlocks.end(), blocks->getSamples() + s1, blocks->getSamples() + s1 + n1);
            // The second block is empty (n2 is 0) unless the read crosses the end of the storage;
            // this insert then adds nothing.
            viaBlocks.insert(viaBlocks.end(), blocks->getSamples() + s2, blocks->getSamples() + s2 + n2);
            // Called after both copies, since it releases the samples; it also lowers the ready
            // count that ends the loop.
            blocks->finishedRead(n1 + n2);
        }
        while (copies->getNumReady() >= 2048)
        {
            ASSERT_EQ(copies->read(scratch.data(), 2048), 2048);
            viaCopies.insert(viaCopies.end(), scratch.begin(), scratch.end());
        }
    }
    EXPECT_GT(viaBlocks.size(), 3u * KeyDetectFeed::fifoSize);
    EXPECT_EQ(viaBlocks, viaCopies);
}

TEST(KeyDetectFeed, PushDoesNotAllocate)
{
    auto feed = std::make_unique<KeyDetectFeed>();
    feed->prepare(48000.0);
    // Buffers are created and filled before the guard starts, so their own allocations are not
    // counted. Alternating 512 stereo and 77 mono samples also changes the channel count and block
    // size on each call.
    juce::AudioBuffer<float> stereo(2, 512), mono(1, 77);
    test::renderMono(stereo, ToneMix{{440.0, 0.5f}}, 0, 48000.0);
    test::renderMono(mono, ToneMix{{440.0, 0.5f}}, 0, 48000.0);

    test::AllocationGuard guard;
    // Enough to fill the FIFO, so the dropping path runs too.
    for (int k = 0; k < 600; ++k)
    {
        feed->push(stereo, 512);
        feed->push(mono, 77);
    }
    EXPECT_EQ(guard.allocations(), 0u);
    EXPECT_EQ(feed->getNumReady(), capacity);
}

} // namespace
} // namespace quorvane

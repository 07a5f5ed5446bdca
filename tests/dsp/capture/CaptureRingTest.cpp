#include "processor/dsp/CaptureRing.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quorvane
{
namespace
{

// A chunk whose every sample holds its absolute ring position (left) and its negative (right).
// Positions stay below 2^24, so they are exact in float.
void fillPositions(juce::AudioBuffer<float>& chunk, int64_t start)
{
    for (int i = 0; i < chunk.getNumSamples(); ++i)
    {
        chunk.setSample(0, i, (float)(start + i));
        if (chunk.getNumChannels() > 1)
            chunk.setSample(1, i, -(float)(start + i));
    }
}

int64_t totalOf(const CaptureRing& ring)
{
    return ring.total.load(std::memory_order_acquire);
}

TEST(CaptureRing, NothingIsWrittenUntilTheRingIsSized)
{
    auto ring = std::make_unique<CaptureRing>();
    juce::AudioBuffer<float> chunk(2, 512);
    fillPositions(chunk, 0);
    ring->write(chunk, 48000.0, 128.0, 4.0, true);
    EXPECT_FALSE(ring->ready.load());
    EXPECT_EQ(totalOf(*ring), 0);
    EXPECT_EQ(ring->capacity, 0u);
    EXPECT_TRUE(ring->left.empty());
    // The stamps keep their construction values.
    EXPECT_EQ(ring->sampleRate.load(), 44100.0);
    EXPECT_EQ(ring->bpm.load(), 120.0);
    EXPECT_FALSE(ring->playing.load());
}

TEST(CaptureRing, SizingGivesThirtySixSecondsAtTheRateOrAt48k)
{
    const struct
    {
        double rate;
        uint64_t capacity;
    } cases[] = {
        {44100.0, 1728000u}, {48000.0, 1728000u}, {96000.0, 3456000u}, {0.0, 1728000u}, {-1.0, 1728000u}};
    for (const auto& c : cases)
    {
        auto ring = std::make_unique<CaptureRing>();
        ring->resize(c.rate);
        EXPECT_TRUE(ring->ready.load()) << c.rate;
        EXPECT_EQ(ring->capacity, c.capacity) << c.rate;
        EXPECT_EQ(ring->left.size(), c.capacity) << c.rate;
        EXPECT_EQ(ring->right.size(), c.capacity) << c.rate;
    }
}

TEST(CaptureRing, ResizeKeepsALargeEnoughRingAndRestartsAGrownOne)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    juce::AudioBuffer<float> chunk(2, 1000);
    fillPositions(chunk, 0);
    ring->write(chunk, 48000.0, 120.0, 0.0, true);

    ring->resize(44100.0); // already room for 36 s at this rate
    EXPECT_EQ(totalOf(*ring), 1000);
    EXPECT_EQ(ring->left[999], 999.0f);

    ring->resize(96000.0);
    EXPECT_EQ(ring->capacity, 3456000u);
    EXPECT_EQ(totalOf(*ring), 0);
    EXPECT_EQ(ring->blockStart.load(), 0);
    EXPECT_EQ(ring->left[999], 0.0f);
    EXPECT_TRUE(ring->ready.load());
}

TEST(CaptureRing, ChannelLayoutsFillBothSides)
{
    const struct
    {
        int channels;
        float rightSign; // right holds sign * position
    } cases[] = {{1, 1.0f}, {2, -1.0f}, {3, -1.0f}};
    for (const auto& c : cases)
    {
        auto ring = std::make_unique<CaptureRing>();
        ring->resize(48000.0);
        juce::AudioBuffer<float> chunk(c.channels, 256);
        fillPositions(chunk, 0);
        if (c.channels > 2)
            chunk.clear(2, 0, 256);
        ring->write(chunk, 48000.0, 120.0, 0.0, false);
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ(ring->left[(size_t)i], (float)i) << c.channels;
            ASSERT_EQ(ring->right[(size_t)i], c.rightSign * (float)i) << c.channels;
        }
    }
}

TEST(CaptureRing, EmptyChunksWriteNothing)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    juce::AudioBuffer<float> noSamples(2, 0), noChannels(0, 64);
    ring->write(noSamples, 96000.0, 90.0, 3.0, true);
    ring->write(noChannels, 96000.0, 90.0, 3.0, true);
    EXPECT_EQ(totalOf(*ring), 0);
    EXPECT_EQ(ring->sampleRate.load(), 44100.0);
}

TEST(CaptureRing, StampsLetTheReaderFindTheBeatOfAnySample)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    const double rate = 48000.0, bpm = 132.0;
    double ppq = 7.25;
    juce::AudioBuffer<float> chunk(2, 500);
    for (int k = 0; k < 9; ++k)
    {
        fillPositions(chunk, k * 500);
        ring->write(chunk, rate, bpm, ppq, k % 2 == 0);
        ppq += 500 / rate * bpm / 60.0;
    }
    EXPECT_EQ(totalOf(*ring), 4500);
    EXPECT_EQ(ring->blockStart.load(), 4000);
    EXPECT_EQ(ring->sampleRate.load(), rate);
    EXPECT_EQ(ring->bpm.load(), bpm);
    EXPECT_TRUE(ring->playing.load());

    // The beat of any sample written follows from the last chunk's stamps.
    for (const int64_t p : {0, 1234, 4000, 4499})
    {
        const double beat = ring->beatPosition.load() + (double)(p - ring->blockStart.load()) /
                                                            ring->sampleRate.load() * ring->bpm.load() / 60.0;
        EXPECT_NEAR(beat, 7.25 + p / rate * bpm / 60.0, 1e-9) << p;
    }
}

TEST(CaptureRing, WrapsAtCapacityWhileTotalKeepsGrowing)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    const auto cap = (int64_t)ring->capacity;
    juce::AudioBuffer<float> chunk(2, 4096);
    int64_t written = 0;
    while (written < cap + 5000)
    {
        fillPositions(chunk, written);
        ring->write(chunk, 48000.0, 120.0, 0.0, true);
        written += 4096;
    }
    EXPECT_EQ(totalOf(*ring), written);
    const int64_t overwritten = written - cap; // positions [0, overwritten) are gone
    for (const int64_t p : {written - 1, cap, cap + 1, overwritten, written - cap + 10})
        EXPECT_EQ(ring->left[(size_t)(p % cap)], (float)p) << p;
    // The newest samples sit at the start of the arrays, the oldest still held right after them.
    EXPECT_EQ(ring->left[0], (float)cap);
    EXPECT_EQ(ring->right[(size_t)(overwritten % cap)], -(float)overwritten);
}

TEST(CaptureRing, WriteDoesNotAllocate)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    juce::AudioBuffer<float> stereo(2, 512), mono(1, 300);
    fillPositions(stereo, 0);
    fillPositions(mono, 0);
    test::AllocationGuard guard;
    for (int k = 0; k < 4000; ++k) // wraps the ring once
    {
        ring->write(stereo, 48000.0, 120.0, 0.0, true);
        ring->write(mono, 48000.0, 120.0, 0.0, true);
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

// A reader that sees a total must also see the samples and stamps written before it.
TEST(CaptureRing, TotalIsPublishedAfterSamplesAndStamps)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    constexpr int chunkLength = 64;
    constexpr int64_t target = 600000;
    std::atomic<bool> failed{false};

    std::thread writer(
        [&]
        {
            juce::AudioBuffer<float> chunk(2, chunkLength);
            for (int64_t p = 0; p < target; p += chunkLength)
            {
                fillPositions(chunk, p);
                ring->write(chunk, 48000.0, 120.0, (double)p, true);
            }
        });

    int64_t seen = 0;
    while (seen < target && !failed)
    {
        const int64_t t = totalOf(*ring);
        if (t == 0 || t == seen)
            continue;
        seen = t;
        const auto index = (size_t)((uint64_t)(t - 1) % ring->capacity);
        const int64_t stampedStart = ring->blockStart.load(std::memory_order_relaxed);
        if (ring->left[index] != (float)(t - 1) || ring->right[index] != -(float)(t - 1) ||
            stampedStart < t - chunkLength)
            failed = true;
    }
    writer.join();
    EXPECT_FALSE(failed.load());
    EXPECT_EQ(totalOf(*ring), target);
}

// Resizing while the audio thread writes flat out must never let a write reach freed arrays. Run under
// a sanitizer build (QV_SANITIZE=address or thread) to catch a late write; a plain build checks the
// ring's bookkeeping only.
TEST(CaptureRing, ResizeWhileWritingIsSafe)
{
    auto ring = std::make_unique<CaptureRing>();
    std::atomic<bool> stop{false};
    std::atomic<int64_t> chunksWritten{0};

    std::thread writer(
        [&]
        {
            juce::AudioBuffer<float> chunk(2, 256);
            fillPositions(chunk, 0);
            while (!stop.load(std::memory_order_relaxed))
            {
                ring->write(chunk, 48000.0, 120.0, 0.0, true);
                chunksWritten.fetch_add(1, std::memory_order_relaxed);
            }
        });

    // Each rate is higher than the last, so every call frees the old arrays and allocates new ones.
    for (int k = 0; k < 24; ++k)
    {
        ring->resize(48000.0 + 1000.0 * k);
        // Counted after the swap: chunks written while the resize waited went nowhere.
        const int64_t before = chunksWritten.load();
        EXPECT_EQ(ring->capacity, (uint64_t)((48000.0 + 1000.0 * k) * 36.0));
        // Let the writer fill part of the new arrays before the next swap.
        while (chunksWritten.load() < before + 50)
            std::this_thread::yield();
    }
    stop = true;
    writer.join();

    const int64_t total = totalOf(*ring);
    EXPECT_GT(total, 0);
    EXPECT_EQ(total % 256, 0);
    EXPECT_LE((uint64_t)total, ring->capacity * 100);
}

} // namespace
} // namespace quorvane

/*
 * Checks what a reader gets from CaptureRing: read copies a stretch named by absolute sample
 * position or refuses it, and beatAt turns a position into a beat. writePositions fills the ring
 * with samples that state their own position, so holdsPositions can tell a misplaced or
 * overwritten sample from a right one. The first two tests write and read in turn on one thread.
 * The last one reads while a second thread writes.
 */
#include "processor/dsp/CaptureRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{

// Writes chunks whose samples hold their absolute position (left) and its negative (right) up to `upTo`.
void writePositions(CaptureRing& ring, int64_t upTo, int chunkSize = 4000, double ppq = 0.0,
                    bool paced = false)
{
    juce::AudioBuffer<float> chunk(2, chunkSize);
    // The ring must be sized first: writes to an unsized ring leave total at 0, and this loop
    // would not end.
    while (ring.total.load() < upTo)
    {
        const auto start = ring.total.load();
        // The last chunk is shortened so that total lands exactly on upTo, which the margin cases
        // rely on.
        const int n = (int)std::min<int64_t>(chunkSize, upTo - start);
        chunk.setSize(2, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            chunk.setSample(0, i, (float)(start + i));
            chunk.setSample(1, i, -(float)(start + i));
        }
        // At 120 BPM and 48 kHz a beat lasts 24,000 samples, so ppq is the beat at position 0.
        ring.write(chunk, 48000.0, 120.0, ppq + (double)start / 24000.0, true);
        if (paced)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

bool holdsPositions(const std::vector<float>& l, const std::vector<float>& r, uint64_t start, int count)
{
    // Exact comparison works because both sides make the same cast and positions stay below 2^24.
    for (int i = 0; i < count; ++i)
        if (l[(size_t)i] != (float)(start + (uint64_t)i) || r[(size_t)i] != -(float)(start + (uint64_t)i))
            return false;
    return true;
}

TEST(CaptureRing, ReadMargins)
{
    auto ring = std::make_unique<CaptureRing>();
    std::vector<float> l(5000), r(5000);
    EXPECT_FALSE(ring->read(0, 10, l.data(), r.data())) << "a ring never sized holds nothing";

    ring->resize(48000.0);
    const uint64_t cap = ring->capacity;
    // At 48 kHz the capacity is 1,728,000, so total is 1,928,000 and positions below 200,000 are
    // overwritten.
    const auto total = (uint64_t)(cap + 200000); // wrapped once
    writePositions(*ring, (int64_t)total);

    struct Case
    {
        const char* what;
        uint64_t start;
        int count;
        bool ok;
    };
    // The oldest start granted is 204,096, which is 4,096 samples newer than the oldest one still
    // held; 204,095 is refused. At the new end a read may finish exactly at total, but not one
    // sample past it.
    const Case cases[] = {
        {"nothing asked", total - 100, 0, false},
        {"a negative count", total - 100, -5, false},
        {"the newest samples", total - 4800, 4800, true},
        {"one not yet written", total - 4799, 4800, false},
        {"far ahead", total + 10, 10, false},
        {"as old as the margin allows", total - (cap - 4096), 4800, true},
        {"one sample older", total - (cap - 4095), 4800, false},
        {"older than the ring", total - cap - 10, 10, false},
        {"across the wrap", cap - 2000, 4000, true},
    };
    for (const auto& c : cases)
    {
        // No position equals 0.5, so a read that reports success without copying is caught.
        std::fill(l.begin(), l.end(), 0.5f);
        EXPECT_EQ(ring->read(c.start, c.count, l.data(), r.data()), c.ok) << c.what;
        if (c.ok)
        {
            EXPECT_TRUE(holdsPositions(l, r, c.start, c.count)) << c.what;
        }
    }
}

TEST(CaptureRing, BeatAtExtrapolatesFromTheNewestBlock)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    writePositions(*ring, 48000, 4000, 8.0); // 120 BPM: a beat every 24,000 samples
    ASSERT_EQ(ring->blockStart.load(), 44000);
    struct Case
    {
        uint64_t position;
        double beat;
    };
    // The newest block starts at beat 9.8333. Position 72000, not yet written, lies 28,000 samples
    // on and gives 11. Position 0 lies before the block, so the distance has to be signed.
    for (const auto& c :
         {Case{44000, 8.0 + 44000 / 24000.0}, Case{48000, 10.0}, Case{0, 8.0}, Case{72000, 11.0}})
        EXPECT_NEAR(ring->beatAt(c.position), c.beat, 1e-9) << c.position;
}

// The writer runs ahead of a reader that keeps asking for recent and old stretches: a read that
// succeeds holds exactly what was written there. Stretches the writer could reach during the copy are
// refused before copying, so the two threads never touch the same samples.
TEST(CaptureRing, ReadsAgainstTheWriterHoldWhatWasWritten)
{
    auto ring = std::make_unique<CaptureRing>();
    ring->resize(48000.0);
    const int64_t end = 6'000'000; // wraps the ring three times, positions exact in float
    std::atomic<bool> finished{false};
    std::thread writer(
        [&]
        {
            // These are 12,500 writes with a pause of at least 100 microseconds after each, which
            // gives the reader over a second to overlap with them.
            writePositions(*ring, end, 480, 0.0, true);
            finished = true;
        });

    std::vector<float> l(9600), r(9600);
    int good = 0, refused = 0;
    const uint64_t cap = ring->capacity;
    // The last two ages lie beyond the margin of 4,096 and must be refused; the others lie within
    // it.
    const uint64_t ages[] = {4800, 9600, 48000, cap / 2, cap - 100000, cap - 4096 + 100, cap + 1000};
    for (size_t k = 0; !finished.load(); ++k)
    {
        const auto total = (uint64_t)ring->total.load();
        const uint64_t age = ages[k % std::size(ages)];
        // Both values are unsigned, so total - age would wrap to a huge position early in the run.
        if (total < age)
            continue;
        // Limited to the age, so the stretch never reaches past the total just loaded.
        const int count = (int)std::min<uint64_t>(age, 9600);
        if (ring->read(total - age, count, l.data(), r.data()))
        {
            ++good;
            ASSERT_TRUE(holdsPositions(l, r, total - age, count)) << "age " << age;
        }
        else
            ++refused;
    }
    writer.join();
    // Both counts must be above zero, or the loop proved nothing about one of the two outcomes.
    EXPECT_GT(good, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace quorvane

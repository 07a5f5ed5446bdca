#include "processor/dsp/ZeroedSamples.h"
#include "processor/dsp/SampleRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace quorvane
{
namespace
{

constexpr size_t perPage = 1024; // floats in a 4 KiB page

std::uint32_t bitsOf(float x)
{
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Pages of floats on page boundaries, so a test can make single pages read-only.
struct Pages
{
    explicit Pages(size_t count) : bytes(count * 4096)
    {
        memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~Pages()
    {
        if (memory != MAP_FAILED)
            munmap(memory, bytes);
    }
    float* floats() const { return static_cast<float*>(memory); }
    void readOnly(size_t page) const { mprotect(floats() + page * perPage, 4096, PROT_READ); }

    size_t bytes;
    void* memory;
};

// Any set bit makes a page written, a negative zero included, wherever the span starts and ends; the span is
// then all +0.0f and nothing beside it changes. A page holding only zeros is never written: with it
// read-only, a write would fault.
TEST(ZeroedSamples, ClearingLeavesPositiveZerosAndNeverWritesAPageOfZeros)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        size_t start, count; // floats from the first page's start
        size_t written;      // where the one non-zero value goes
        float value;
    };
    const Case cases[] = {
        {0, 4 * perPage, 0, -0.0f},                          // first float of an aligned span
        {0, 4 * perPage, 4 * perPage - 1, tiny},             // last float of the span
        {3, 4 * perPage - 7, 3, nan},                        // first float of an unaligned span
        {3, 4 * perPage - 7, 4 * perPage - 5, 1.0f},         // last float of an unaligned span
        {perPage - 1, 2, perPage, -1.0f},                    // a span of two floats across a page edge
        {5, 3 * perPage, 2 * perPage - 1, -tiny},            // the end of a middle page
        {perPage + 10, perPage - 20, perPage + 10, 1.0e30f}, // a span within one page
    };
    for (const auto& c : cases)
    {
        Pages pages(6);
        ASSERT_NE(pages.memory, MAP_FAILED);
        float* base = pages.floats() + perPage; // page 0 stays a guard before the span
        base[c.written] = c.value;
        float* before = base + c.start - 1; // just outside, on both sides
        float* after = base + c.start + c.count;
        *before = *after = 7.0f;
        const size_t writtenPage = c.written / perPage;
        for (size_t page = 0; page < 4; ++page)
            if (page != writtenPage && (page + 1) * perPage <= c.start + c.count && page * perPage >= c.start)
                pages.readOnly(page + 1);
        clearWrittenPages(base + c.start, c.count);
        for (size_t i = c.start; i < c.start + c.count; ++i)
            ASSERT_EQ(bitsOf(base[i]), 0u) << c.start << " " << c.written << " at " << i;
        EXPECT_EQ(*before, 7.0f) << c.start;
        EXPECT_EQ(*after, 7.0f) << c.start;
    }
}

// A ring reprepared at the same size, or cleared, reads zeros where it was written; fresh storage reads
// zeros before anything is written.
TEST(ZeroedSamples, RingsReadZerosAfterPrepareAndClear)
{
    SampleRing ring;
    ring.prepare(2, 1u << 16);
    for (uint32_t i = 0; i < ring.size(); i += 997)
    {
        EXPECT_EQ(bitsOf(ring.at(0, i)), 0u);
        EXPECT_EQ(bitsOf(ring.at(1, i)), 0u);
    }
    for (uint64_t t = 0; t < 3 * perPage; ++t)
        ring.at((int)(t % 2), t * 7) = t % 3 == 0 ? -0.0f : 0.5f;
    ring.prepare(2, 1u << 16);
    for (uint32_t i = 0; i < ring.size(); ++i)
        ASSERT_EQ(bitsOf(ring.at(0, i)) | bitsOf(ring.at(1, i)), 0u) << i;

    SampleRing shared;
    shared.prepareIn(ring, 2, 1u << 15);
    shared.at(1, 12345) = 3.0f;
    ring.clear();
    EXPECT_EQ(bitsOf(shared.at(1, 12345)), 0u);

    ZeroedSamples samples(5000);
    samples[4999] = -0.0f;
    samples.allocate(5000);
    EXPECT_EQ(bitsOf(samples[4999]), 0u);
}

} // namespace
} // namespace quorvane

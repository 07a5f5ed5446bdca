#include "processor/dsp/ZeroedSamples.h"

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

// Fresh storage reads zeros; clearing, or allocating again, leaves zeros where it was written.
TEST(ZeroedSamples, ReadsZerosWhenFreshClearedOrAllocatedAgain)
{
    for (const size_t count : {size_t{5000}, size_t{1} << 20}) // from the allocator, and mapped
    {
        ZeroedSamples samples(count);
        for (size_t i = 0; i < count; i += 997)
            ASSERT_EQ(bitsOf(samples[i]), 0u) << count << " " << i;
        for (size_t i = 0; i < count; i += 7)
            samples[i] = i % 3 == 0 ? -0.0f : 0.5f;
        samples.clear();
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(bitsOf(samples[i]), 0u) << count << " " << i;
        samples[count - 1] = -0.0f;
        ZeroedSamples moved = std::move(samples);
        EXPECT_EQ(bitsOf(moved[count - 1]), bitsOf(-0.0f));
        moved.allocate(count);
        EXPECT_EQ(bitsOf(moved[count - 1]), 0u) << count;
    }
}

} // namespace
} // namespace quorvane

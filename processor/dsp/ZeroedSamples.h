#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace quorvane
{

// Zeroes samples[0, count) by writing only the memory pages that hold a set bit (a -0.0f counts), so a page
// never written keeps costing no memory: long rings that the current mode does not run, or that have not
// yet wrapped, stay out of the resident set. The result is exactly that of filling the whole span with
// +0.0f. Reading an untouched page maps the system's shared zero page, which costs no memory either.
inline void clearWrittenPages(float* samples, std::size_t count) noexcept
{
    constexpr std::size_t pageBytes = 4096;
    constexpr std::size_t perPage = pageBytes / sizeof(float);
    auto anyBitSet = [](const float* x, std::size_t n) noexcept
    {
        std::uint32_t bits = 0;
        for (std::size_t i = 0; i < n; ++i)
        {
            std::uint32_t u;
            std::memcpy(&u, x + i, sizeof u);
            bits |= u;
        }
        return bits != 0;
    };
    std::size_t i = 0;
    while (i < count)
    {
        const auto address = reinterpret_cast<std::uintptr_t>(samples + i);
        const std::size_t toBoundary = (pageBytes - address % pageBytes) / sizeof(float);
        const std::size_t n = std::min(count - i, toBoundary == 0 ? perPage : toBoundary);
        if (n == perPage ? anyBitSet(samples + i, perPage) : anyBitSet(samples + i, n))
            std::fill(samples + i, samples + i + n, 0.0f);
        i += n;
    }
}

// A float array whose zeros come from the system (calloc), not from writing them: its pages cost memory
// only once written. Move-only; allocate on the message thread.
class ZeroedSamples
{
public:
    ZeroedSamples() = default;
    explicit ZeroedSamples(std::size_t count) { allocate(count); }
    ZeroedSamples(const ZeroedSamples&) = delete;
    ZeroedSamples& operator=(const ZeroedSamples&) = delete;
    ZeroedSamples(ZeroedSamples&& other) noexcept
        : samples(std::exchange(other.samples, nullptr)), count(std::exchange(other.count, 0))
    {
    }
    ZeroedSamples& operator=(ZeroedSamples&& other) noexcept
    {
        if (this != &other)
        {
            std::free(samples);
            samples = std::exchange(other.samples, nullptr);
            count = std::exchange(other.count, 0);
        }
        return *this;
    }
    ~ZeroedSamples() { std::free(samples); }

    // Replaces the contents with `newCount` zeros.
    void allocate(std::size_t newCount)
    {
        std::free(samples);
        samples = nullptr;
        count = 0;
        if (newCount == 0)
            return;
        samples = static_cast<float*>(std::calloc(newCount, sizeof(float)));
        if (samples == nullptr)
            throw std::bad_alloc();
        count = newCount;
    }
    void clear() noexcept { clearWrittenPages(samples, count); }

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    float& operator[](std::size_t i) noexcept { return samples[i]; }
    float operator[](std::size_t i) const noexcept { return samples[i]; }

private:
    float* samples = nullptr;
    std::size_t count = 0;
};

} // namespace quorvane

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define QV_ZEROED_SAMPLES_MAP 1
#endif

namespace quorvane
{

// Zeroes samples[0, count) by writing only the memory pages that hold a set bit (a -0.0f counts), so a page
// never written keeps costing no memory, so the buffers of a path the current mode does not run stay out of
// the resident set. The result is exactly that of filling the whole span with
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

// A float array whose zeros come from the system, not from writing them: its pages cost memory only once
// written. A large array is mapped from the system directly, as the allocator may hand out memory it
// has to clear, which would touch every page. The first write to each fresh page faults in the kernel, on
// the audio thread, so this is for buffers of a path that may never run, not for rings every chunk writes.
// Move-only; allocate on the message thread.
class ZeroedSamples
{
public:
    ZeroedSamples() = default;
    explicit ZeroedSamples(std::size_t count) { allocate(count); }
    ZeroedSamples(const ZeroedSamples&) = delete;
    ZeroedSamples& operator=(const ZeroedSamples&) = delete;
    ZeroedSamples(ZeroedSamples&& other) noexcept
        : samples(std::exchange(other.samples, nullptr)), count(std::exchange(other.count, 0)),
          mappedBytes(std::exchange(other.mappedBytes, 0))
    {
    }
    ZeroedSamples& operator=(ZeroedSamples&& other) noexcept
    {
        if (this != &other)
        {
            release();
            samples = std::exchange(other.samples, nullptr);
            count = std::exchange(other.count, 0);
            mappedBytes = std::exchange(other.mappedBytes, 0);
        }
        return *this;
    }
    ~ZeroedSamples() { release(); }

    // Replaces the contents with `newCount` zeros.
    void allocate(std::size_t newCount)
    {
        release();
        if (newCount == 0)
            return;
        const std::size_t bytes = newCount * sizeof(float);
#if QV_ZEROED_SAMPLES_MAP
        if (bytes >= mapFrom)
        {
            void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();
            samples = static_cast<float*>(mapped);
            mappedBytes = bytes;
            count = newCount;
            return;
        }
#endif
        samples = static_cast<float*>(std::calloc(newCount, sizeof(float)));
        if (samples == nullptr)
            throw std::bad_alloc();
        count = newCount;
    }
    void clear() noexcept
    {
        clearWrittenPages(samples, count);
    }

    float* data() noexcept
    {
        return samples;
    }
    const float* data() const noexcept
    {
        return samples;
    }
    std::size_t size() const noexcept
    {
        return count;
    }
    bool empty() const noexcept
    {
        return count == 0;
    }
    float& operator[](std::size_t i) noexcept
    {
        return samples[i];
    }
    float operator[](std::size_t i) const noexcept
    {
        return samples[i];
    }

private:
    static constexpr std::size_t mapFrom = 64 * 1024;

    void release() noexcept
    {
#if QV_ZEROED_SAMPLES_MAP
        if (mappedBytes > 0)
            munmap(samples, mappedBytes);
        else
#endif
            std::free(samples);
        samples = nullptr;
        count = 0;
        mappedBytes = 0;
    }

    float* samples = nullptr;
    std::size_t count = 0;
    std::size_t mappedBytes = 0; // 0 when from calloc
};

} // namespace quorvane

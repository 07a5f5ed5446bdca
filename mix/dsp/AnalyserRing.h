#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quorvane::mix
{

// The last 8192 samples of a stereo signal as mono: the audio thread writes, the panel and the graph
// read without a lock. Samples are relaxed atomics so a reader racing the writer sees old or new
// values, never a data race; the count published after each push tells readers where the newest is.
class AnalyserRing
{
public:
    static constexpr int size = 8192;

    // Audio thread. A mono caller passes its channel twice.
    void push(const float* left, const float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            samples[(std::size_t)writeIndex].store((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
            writeIndex = (writeIndex + 1) & (size - 1);
        }
        written.fetch_add(numSamples, std::memory_order_release);
    }

    // Any thread: the newest n samples (n up to size), oldest first. The position comes from the
    // published count, never from the writer's own index.
    void copyLatest(float* dst, int n) const noexcept
    {
        const uint32_t end = (uint32_t)written.load(std::memory_order_acquire);
        for (int i = 0; i < n; ++i)
            dst[i] = samples[(end + (uint32_t)i - (uint32_t)n) & (uint32_t)(size - 1)].load(
                std::memory_order_relaxed);
    }

    // Clears the samples; call only while no thread pushes.
    void clear() noexcept
    {
        for (auto& s : samples)
            s.store(0.0f, std::memory_order_relaxed);
    }

    void setSampleRate(double rate) noexcept { sampleRate.store(rate, std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    // The running count of samples ever pushed; wraps as a 32-bit int.
    int32_t getWrittenCount() const noexcept { return written.load(std::memory_order_acquire); }

private:
    std::array<std::atomic<float>, size> samples{};
    int32_t writeIndex = 0; // the writer's; equals written & (size - 1)
    std::atomic<double> sampleRate{44100.0};
    std::atomic<int32_t> written{0};
};

} // namespace quorvane::mix

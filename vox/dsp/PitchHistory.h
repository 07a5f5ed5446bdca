#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane::vox
{

// The tuner's pitch history: entry k of count lives at k mod capacity. The audio thread writes it, the
// note capture reads it on the message thread (count first, tolerating overwritten entries).
struct PitchHistory
{
    static constexpr uint32_t capacity = 32768;

    std::array<std::atomic<double>, capacity> time{};
    std::array<std::atomic<float>, capacity> pitch{};
    std::array<std::atomic<float>, capacity> target{};
    std::atomic<uint32_t> count{0};

    void push(double t, float p, float q) noexcept
    {
        const uint32_t k = count.load(std::memory_order_relaxed);
        const size_t at = k % capacity;
        time[at].store(t, std::memory_order_relaxed);
        pitch[at].store(p, std::memory_order_relaxed);
        target[at].store(q, std::memory_order_relaxed);
        count.store(k + 1, std::memory_order_release);
    }
};

} // namespace quorvane::vox

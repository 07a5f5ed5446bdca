#pragma once

#include <array>
#include <atomic>

namespace quorvane::vox
{

// The DETECT histogram: the view arms and reads it, the tuner fills it; every field is an atomic.
struct KeyHistogram
{
    std::array<std::atomic<float>, 12> bins{};
    std::atomic<float> total{0.0f};
    std::atomic<bool> listening{false};
    std::atomic<bool> resetRequest{false};

    // Audio thread: carries out a pending reset, then adds the reading while listening.
    void add(int pitchClass, float weight, float seconds) noexcept
    {
        if (resetRequest.exchange(false))
        {
            for (auto& b : bins)
                b.store(0.0f, std::memory_order_relaxed);
            total.store(0.0f, std::memory_order_relaxed);
        }
        if (pitchClass >= 0 && pitchClass < 12 && listening.load(std::memory_order_relaxed))
        {
            auto& bin = bins[(size_t)pitchClass];
            bin.store(bin.load(std::memory_order_relaxed) + weight, std::memory_order_relaxed);
            total.store(total.load(std::memory_order_relaxed) + seconds, std::memory_order_release);
        }
    }
};

// The published Krumhansl-Kessler key profiles, index 0 = tonic.
inline constexpr double majorKeyProfile[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                               2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
inline constexpr double minorKeyProfile[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                               2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

} // namespace quorvane::vox

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace quorvane::mix
{

// Mono ring of the rack's output for the EQ graph: the audio thread writes, the panel reads.
class AnalyserRing
{
public:
    static constexpr int size = 8192;

    void push(const float* left, const float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            data[(size_t)writeIndex] = (left[i] + right[i]) * 0.5f;
            writeIndex = (writeIndex + 1) & (size - 1);
        }
        written.fetch_add(numSamples, std::memory_order_release);
    }

    void setSampleRate(double rate) noexcept { sampleRate.store(rate, std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate.load(std::memory_order_relaxed); }
    int32_t getWrittenCount() const noexcept { return written.load(std::memory_order_acquire); }
    int32_t getWriteIndex() const noexcept { return writeIndex; }
    const std::array<float, size>& samples() const noexcept { return data; }

private:
    std::array<float, size> data{};
    int32_t writeIndex = 0;
    std::atomic<double> sampleRate{44100.0};
    std::atomic<int32_t> written{0};
};

} // namespace quorvane::mix

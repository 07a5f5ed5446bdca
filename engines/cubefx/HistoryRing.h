#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane::cubefx
{

// Stereo record of the engine's input; absolute sample t lives at index t AND (size - 1).
class HistoryRing
{
public:
    static constexpr int64_t size = int64_t{1} << 20;
    static constexpr int64_t mask = size - 1;

    void prepare()
    {
        for (auto& channel : samples)
            channel.assign((size_t)size, 0.0f);
    }
    void clear() noexcept
    {
        for (auto& channel : samples)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }
    bool isPrepared() const noexcept { return !samples[0].empty(); }

    void write(int64_t t, float left, float right) noexcept
    {
        samples[0][(size_t)(t & mask)] = left;
        samples[1][(size_t)(t & mask)] = right;
        end = t + 1;
    }
    void rewind() noexcept { end = 0; }

    // Linear-interpolated read. Positions further back than the ring holds clamp to its oldest sample rather
    // than reading audio that has since been overwritten.
    float read(int channel, double position) const noexcept
    {
        const auto oldest = (double)(end - size);
        const double x = position < oldest ? oldest : position;
        const double whole = std::floor(x);
        const auto i = (int64_t)whole;
        const auto f = (float)(x - whole);
        const auto& s = samples[(size_t)channel];
        const float a = s[(size_t)(i & mask)];
        const float b = s[(size_t)((i + 1) & mask)];
        return a + (b - a) * f;
    }

private:
    std::array<std::vector<float>, 2> samples;
    int64_t end = 0; // one past the newest sample written
};

} // namespace quorvane::cubefx

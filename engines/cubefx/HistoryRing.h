#pragma once

#include "processor/dsp/SampleRing.h"

#include <cmath>
#include <cstdint>

namespace quorvane::cubefx
{

// Stereo record of the engine's input; absolute sample t lives at index t AND (size - 1).
class HistoryRing
{
public:
    static constexpr int64_t size = int64_t{1} << 20;

    // In its own storage, or in `storage` (at least 2 x size) when given; zeroes.
    void prepare(SampleRing* storage = nullptr)
    {
        if (storage != nullptr)
            samples.prepareIn(*storage, 2, (uint32_t)size);
        else
            samples.prepare(2, (uint32_t)size);
    }
    void clear() noexcept { samples.clear(); }
    bool isPrepared() const noexcept { return samples.isPrepared(); }

    void write(int64_t t, float left, float right) noexcept
    {
        samples.at(0, (uint64_t)t) = left;
        samples.at(1, (uint64_t)t) = right;
        end = t + 1;
    }
    void rewind() noexcept { end = 0; }

    // Linear-interpolated read at an absolute position. Positions further back than the ring holds clamp to
    // its oldest sample rather than reading audio that has since been overwritten.
    float read(int channel, double position) const noexcept
    {
        const auto oldest = (double)(end - size);
        const double x = position < oldest ? oldest : position;
        const double whole = std::floor(x);
        const auto i = (int64_t)whole;
        const auto f = (float)(x - whole);
        const float a = samples.at(channel, (uint64_t)i);
        const float b = samples.at(channel, (uint64_t)(i + 1));
        return a + (b - a) * f;
    }

private:
    SampleRing samples;
    int64_t end = 0; // one past the newest sample written
};

} // namespace quorvane::cubefx

#pragma once

#include "processor/dsp/SampleRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvane
{

// 4-point cubic Hermite interpolation between x0 and x1 at fraction t.
inline float hermite(float xm1, float x0, float x1, float x2, float t) noexcept
{
    const float c1 = (x1 - xm1) * 0.5f;
    const float v = x0 - x1;
    const float w = c1 + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    const float bNeg = w + a;
    return ((a * t - bNeg) * t + c1) * t + x0;
}

// The layer stages' rings, addressed by an absolute 64-bit sample counter and read back Hermite-interpolated.
class LayerRing : public SampleRing
{
public:
    // Allocates (when the size changes) and zeroes; message thread only.
    void prepare(int channels, std::uint32_t size)
    {
        SampleRing::prepare(channels, size);
        maxBack = (double)(size - 2);
    }

    // The channel `back` samples (fractional) before `position`, Hermite-interpolated. A read further back
    // than the ring holds takes its oldest sample, never one that has already been overwritten.
    float readBack(int channel, std::uint64_t position, double back) const noexcept
    {
        back = std::min(back, maxBack);
        const double whole = std::floor(-back);
        const std::uint64_t i = position + (std::uint64_t)(std::int64_t)whole;
        const float t = (float)(-back - whole);
        const float* x = this->channel(channel);
        const std::uint32_t mask = getMask();
        return hermite(x[(i - 1) & mask], x[i & mask], x[(i + 1) & mask], x[(i + 2) & mask], t);
    }

private:
    double maxBack = 0.0;
};

} // namespace quorvane

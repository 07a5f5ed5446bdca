#pragma once

#include "processor/dsp/ZeroedSamples.h"

#include <cmath>

namespace quorvane::vox
{

// Float ring of a power-of-two length read with linear interpolation.
struct DelayLine
{
    ZeroedSamples ring; // pages cost memory once written
    int writeIndex = 0;
    int mask = 0;

    // Allocates: prepare only. The ring is the smallest power of two of at least minLength samples.
    void prepare(int minLength)
    {
        int length = 1;
        while (length < minLength)
            length *= 2;
        if (ring.size() != (size_t)length)
            ring.allocate((size_t)length);
        else
            ring.clear();
        mask = length - 1;
        writeIndex = 0;
    }

    void clear() noexcept { ring.clear(); }

    void write(float x) noexcept
    {
        ring[(size_t)writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    float read(double delay) const noexcept { return readRing(ring.data(), mask, writeIndex, delay); }

    // Delay limited to 1 .. mask - 2 samples (a delay that is not a number reads at 1).
    static float readRing(const float* data, int mask, int writeIndex, double delay) noexcept
    {
        double d = delay < (double)(mask - 2) ? delay : (double)(mask - 2);
        d = d > 1.0 ? d : 1.0;
        const double p = (double)writeIndex - d;
        const double fl = std::floor(p);
        const auto f = (float)(p - fl);
        const int i = (int)fl;
        return (1.0f - f) * data[i & mask] + f * data[(i + 1) & mask];
    }
};

} // namespace quorvane::vox

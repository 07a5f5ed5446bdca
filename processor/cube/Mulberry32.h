#pragma once

#include <cstdint>

namespace quorvane
{

// The published 32-bit Mulberry32 generator; each value is a double in [0, 1).
class Mulberry32
{
public:
    explicit Mulberry32(uint32_t seed) noexcept : state(seed) {}

    double next() noexcept
    {
        state += 0x6D2B79F5u;
        uint32_t t = state;
        t = (t ^ (t >> 15)) * (t | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        return (double)(t ^ (t >> 14)) / 4294967296.0;
    }

private:
    uint32_t state;
};

} // namespace quorvane

#pragma once

#include <algorithm>
#include <cstdint>

namespace quorvane
{

// The engines' random stream: the 48-bit linear congruential generator of POSIX drand48 (state x 0x5DEECE66D
// + 11 mod 2^48), drawing values in [0, 1) in single or double precision.
class Lcg48
{
public:
    explicit Lcg48(uint64_t seed) noexcept : state(seed & stateMask) {}

    float next() noexcept
    {
        state = (state * 0x5DEECE66Dull + 11ull) & stateMask;
        const auto u = (float)(uint32_t)(state >> 16) * (1.0f / 4294967296.0f);
        return std::min(u, 0.9999999f); // the float conversion can round up to 1
    }

    // The same step in double precision, capped where the single-precision draw is.
    double nextDouble() noexcept
    {
        state = (state * 0x5DEECE66Dull + 11ull) & stateMask;
        return std::min((double)(uint32_t)(state >> 16) * (1.0 / 4294967296.0), 0.9999999);
    }

private:
    static constexpr uint64_t stateMask = (1ull << 48) - 1ull;
    uint64_t state;
};

} // namespace quorvane

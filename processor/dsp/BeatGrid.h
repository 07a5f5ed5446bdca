#pragma once

#include <cmath>
#include <cstdint>

namespace quorvane::beatgrid
{

// A host position beyond a billion beats (years of music at any tempo) is a broken play head: the
// processor runs its own counter instead, and the engines fall back to their own sample clock.
constexpr double maxSaneBeats = 1.0e9;

// False also for NaN and infinity.
inline bool isSaneBeat(double beat) noexcept
{
    return std::abs(beat) <= maxSaneBeats;
}

// Grid indices as whole numbers. Converting a double outside int64's range is undefined, so the
// value is clamped to +-2^62 first (NaN gives 0); within the sane range nothing is clamped.
inline int64_t toIndex(double wholeNumber) noexcept
{
    constexpr double limit = 4611686018427387904.0; // 2^62
    if (!(wholeNumber > -limit))
        return wholeNumber != wholeNumber ? 0 : -(int64_t(1) << 62);
    if (!(wholeNumber < limit))
        return int64_t(1) << 62;
    return (int64_t)wholeNumber;
}

inline int64_t floorIndex(double x) noexcept
{
    return toIndex(std::floor(x));
}

inline int64_t ceilIndex(double x) noexcept
{
    return toIndex(std::ceil(x));
}

// 0..15 for any whole step number, negative ones included.
inline int stepOfBar(int64_t step) noexcept
{
    return (int)(((step % 16) + 16) % 16);
}

} // namespace quorvane::beatgrid

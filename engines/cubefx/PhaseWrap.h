#pragma once

namespace quorvane::cubefx
{

// x mod 1 for 0 <= x < 2, which is where a phase lands after one step: exactly what std::fmod gives there
// (x - 1 is exact on [1, 2)), at a fraction of its cost.
inline double wrapUnit(double x) noexcept
{
    return x >= 1.0 ? x - 1.0 : x;
}

} // namespace quorvane::cubefx

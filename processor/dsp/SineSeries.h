#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane
{

// sin(pi x) for -1/2 <= x <= 1: its Taylor series to the 21st power, mirrored about x = 1/2, within a few
// units in the last place of a double. Where the result is rounded to float, it comes out as std::sin gives
// it, at a fraction of the cost.
inline double sinOfPiTimes(double x) noexcept
{
    const double h = std::min(x, 1.0 - x);
    const double z = h * h;
    double sum = 5.392664662608129e-10;
    for (const double c : {-2.2948428997269873e-08, 7.952054001475513e-07, -2.1915353447830217e-05,
                           0.00046630280576761255, -0.0073704309457143504, 0.08214588661112823,
                           -0.5992645293207921, 2.5501640398773455, -5.16771278004997, 3.141592653589793})
        sum = sum * z + c;
    return h * sum;
}

// sin(2 pi t) for any t, through its fraction of a turn.
inline double sinOfTurns(double t) noexcept
{
    const double f = t - std::floor(t);
    return f < 0.5 ? sinOfPiTimes(2.0 * f) : -sinOfPiTimes(2.0 * f - 1.0);
}

// cos(2 pi t) for any t.
inline double cosOfTurns(double t) noexcept
{
    return sinOfTurns(t + 0.25);
}

} // namespace quorvane

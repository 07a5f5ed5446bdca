#include "processor/dsp/SineSeries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

// The windows, pans and delays that use the series round its result to float, or feed it to delays far
// coarser than a double's last place: it must agree with std::sin there, over the whole range each caller
// passes, turn boundaries included.
TEST(SineSeries, RoundsToFloatAsTheLibrarySineDoesAcrossEveryCallersRange)
{
    constexpr double pi = 3.141592653589793;
    int differentFloats = 0;
    for (int i = -50000; i <= 100000; ++i)
    {
        const double x = i / 100000.0 + 3.0e-7 * std::sin((double)i); // off the grid too
        const double reference = std::sin(pi * x);
        ASSERT_NEAR(sinOfPiTimes(x), reference, 1.0e-15) << x;
        differentFloats += (float)sinOfPiTimes(x) != (float)reference ? 1 : 0;
    }
    EXPECT_LE(differentFloats, 1);

    for (const double t : {-2.75, -0.5, -1.0e-9, 0.0, 0.125, 0.25, 0.4999999, 0.5, 0.75, 1.0, 3.3, 1234.567})
    {
        EXPECT_NEAR(sinOfTurns(t), std::sin(2.0 * pi * t), 2.0e-14 * std::max(1.0, std::abs(t))) << t;
        EXPECT_NEAR(cosOfTurns(t), std::cos(2.0 * pi * t), 2.0e-14 * std::max(1.0, std::abs(t))) << t;
    }
}

} // namespace
} // namespace quorvane

/*
 * Measures the scalar approximations in rackmath against the standard library over wide sweeps,
 * then pins their results at special inputs, and finally compares the SSE2 pair forms with the
 * scalar ones bit for bit. Accuracy is measured on the scalar forms alone; the pair forms inherit
 * it through that bit equality, so a change to one side has to be mirrored in the other.
 */
#include "mix/dsp/RackMath.h"
#include "mix/dsp/RackMathPair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace quorvane
{
namespace
{

using namespace mix;

struct MathCase
{
    const char* name;
    std::function<double(double)> fast, library;
    double from, to;
    double tolerance; // of the error, relative to max(|library|, floor)
    // With 0 the error is purely relative, which needs a library value that is never zero. With 1
    // it turns absolute below 1, as log2 and tanh need where they cross zero.
    double floor;
};

// Each form over the whole range its stage feeds it (and past it), against the library in long double.
TEST(RackMath, EachFormStaysWithinItsToleranceOfTheLibraryOverItsRange)
{
    // dbToGain narrows x to float on both sides, so rounding of the input is not counted as error.
    // The smoothing range starts at 1e-6, below the 1e-5 floor, so the clamp is exercised too.
    const MathCase cases[] = {
        {"exp2", [](double x) { return rackmath::exp2(x); },
         [](double x) { return (double)std::exp2((long double)x); }, -1000.0, 1000.0, 1e-13, 0.0},
        {"dbToGain", [](double x) { return (double)rackmath::dbToGain((float)x); },
         [](double x) { return (double)std::pow(10.0L, (long double)(float)x / 20.0L); }, -200.0, 60.0,
         6.1e-8, 0.0},
        {"log2", [](double x) { return rackmath::log2(x); },
         [](double x) { return (double)std::log2((long double)x); }, 1e-7, 1e6, 1e-13, 1.0},
        {"tanh", [](double x) { return rackmath::tanh(x); },
         [](double x) { return (double)std::tanh((long double)x); }, -30.0, 30.0, 5e-14, 1.0},
        {"smoothing", [](double s) { return (double)rackmath::smoothing(s, 48000.0); },
         [](double s)
         { return (double)(1.0L - std::exp(-1.0L / ((long double)std::max(s, 1e-5) * 48000.0L))); },
         1e-6, 30.0, 1e-7, 0.0},
    };
    for (const auto& c : cases)
    {
        double worst = 0.0;
        constexpr int steps = 200000;
        // Both ends are included. Halfway through the log2 range x is 1e-7 * sqrt(1e13), about
        // 0.316, so small inputs get as many steps per decade as large ones.
        for (int i = 0; i <= steps; ++i)
        {
            // Even steps for ranges about 0, steps in the logarithm for positive ones spanning decades.
            const double x = c.from > 0.0 ? c.from * std::pow(c.to / c.from, (double)i / steps)
                                          : c.from + (c.to - c.from) * i / steps;
            const double want = c.library(x);
            worst = std::max(worst, std::abs(c.fast(x) - want) / std::max(std::abs(want), c.floor));
        }
        EXPECT_LT(worst, c.tolerance) << c.name;
    }
}

TEST(RackMath, EdgesKeepTheLibrarysMeaning)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(rackmath::exp2(nan)));
    EXPECT_TRUE(std::isnan(rackmath::tanh(nan)));
    EXPECT_EQ(rackmath::exp2(-1e9), 0.0);
    EXPECT_EQ(rackmath::exp2(0.0), 1.0);
    EXPECT_EQ(rackmath::tanh(1e9), 1.0);
    EXPECT_EQ(rackmath::tanh(-1e9), -1.0);
    EXPECT_EQ(rackmath::tanh(0.0), 0.0);
    EXPECT_EQ(rackmath::dbToGain(0.0f), 1.0f);
    EXPECT_NEAR(rackmath::log2(1.0), 0.0, 1e-13);
    EXPECT_NEAR(rackmath::log2(0.25), -2.0, 1e-13);
}

#if defined(__SSE2__)
// The paired forms must give the scalar bits in both lanes, edges included: the compressor and tape
// pick one or the other by the channel count.
TEST(RackMath, PairFormsGiveTheScalarBitsInBothLanes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The listed values sit on both sides of -1000 and 1000; the sweeps then step by 0.11 across
    // that whole range and by 0.004 where tanh bends.
    std::vector<double> xs = {nan,  inf, -inf,   -1e9,   -1000.5, -1000.0, -999.99,
                              -0.0, 0.0, 1e-300, 999.99, 1000.0,  1000.5,  1e9};
    for (int i = 0; i <= 20000; ++i)
        xs.push_back(-1100.0 + 2200.0 * i / 20000.0);
    for (int i = 0; i <= 20000; ++i)
        xs.push_back(-40.0 + 80.0 * i / 20000.0);
    // Comparing bit patterns tells -0.0 from 0.0, which == would not.
    const auto bits = [](double v)
    {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return std::isnan(v) ? uint64_t{1} : b; // any NaN is a NaN
    };
    const auto check =
        [&](const char* name, __m128d (*pair)(__m128d), const std::function<double(double)>& scalar)
    {
        int wrong = 0;
        for (size_t i = 0; i < xs.size(); ++i)
        {
            // The second lane takes a different position of the list, so swapped lanes show up. At
            // i = 0 the pair is NaN and -1e9.
            const double a = xs[i], b = xs[(i * 7 + 3) % xs.size()];
            alignas(16) double out[2];
            // _mm_set_pd takes the high lane first, so a lands in out[0].
            _mm_store_pd(out, pair(_mm_set_pd(b, a)));
            wrong += bits(out[0]) != bits(scalar(a)) || bits(out[1]) != bits(scalar(b));
        }
        EXPECT_EQ(wrong, 0) << name;
    };
    check("exp2", rackmath::exp2Pair, [](double x) { return rackmath::exp2(x); });
    // The reference stays in double throughout: 20 dB becomes 2^3.3219, which is 10.
    check("dbToGain", rackmath::dbToGainPair,
          [](double x) { return rackmath::exp2(x * (rackmath::log2of10 / 20.0)); });
    check("tanh", rackmath::tanhPair, [](double x) { return rackmath::tanh(x); });
}
#endif

} // namespace
} // namespace quorvane

/*
 * Pins the lookup tables and the settings comparisons that the rack's equaliser relies on: display
 * names, kernel sizes and latencies, and module orders. The two comparisons differ in strictness:
 * sameDesign tolerates changes that leave a kernel valid, while identical must notice a change in
 * any field. Both are tested by altering a copy of one base setting, so a failure points at a
 * single field.
 */
#include "mix/dsp/RackTables.h"
#include "mix/dsp/RackSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace quorvane::mix
{
namespace
{

// An index below the range gives the first name and one above it the last, so an out-of-range
// setting still yields a valid string.
TEST(RackTables, NameLookupsClampToTheirEnds)
{
    EXPECT_STREQ(bandTypeName(-3), "BELL");
    EXPECT_STREQ(bandTypeName(9), "FLAT TILT");
    EXPECT_STREQ(slopeName(12), "BRICKWALL");
    EXPECT_STREQ(slopeName(0), "6 dB/oct");
    EXPECT_STREQ(resolutionName(9), "MAX");
    EXPECT_STREQ(phaseModeName(-1), "ZERO LATENCY");
    EXPECT_STREQ(phaseModeName(2), "LINEAR PHASE");
    EXPECT_STREQ(stereoModeName(4), "SIDE");
    EXPECT_STREQ(eqModelName(4), "CLEAN");
    EXPECT_STREQ(compModelName(4), "VARI-MU");
    EXPECT_EQ(slopeOrder(8), 24);
    EXPECT_EQ(slopeOrder(4), 6);
}

struct LengthCase
{
    int phaseMode, resolution;
    double rate;
    int length, latency;
};

TEST(RackTables, KernelLengthAndLatencyFollowPhaseModeResolutionAndRate)
{
    // In mode 2 the length doubles with each resolution step and the latency is half the length
    // plus 256: 4096 / 2 + 256 = 2304. Modes 1 and 0 ignore the resolution; mode 1 adds a small
    // rate-dependent part to 256, such as 64 at 48 kHz, and mode 0 has no latency although it
    // still reports a length. Resolutions 7 and -2 clamp to 3 and 0.
    const LengthCase cases[] = {
        {2, 0, 48000, 2048, 1280},  {2, 1, 48000, 4096, 2304},  {2, 2, 48000, 8192, 4352},
        {2, 3, 48000, 16384, 8448}, {2, 1, 44100, 4096, 2304},  {2, 3, 96000, 32768, 16640},
        {2, 0, 22050, 1024, 768},   {2, 7, 48000, 16384, 8448}, {2, -2, 48000, 2048, 1280},
        {1, 0, 44100, 8192, 315},   {1, 3, 48000, 8192, 320},   {1, 0, 96000, 16384, 384},
        {1, 2, 8000, 4096, 288},    {1, 1, 24000, 4096, 288},   {0, 3, 48000, 8192, 0},
        {0, 0, 96000, 16384, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.phaseMode << " " << c.resolution << " " << c.rate);
        EXPECT_EQ(firLength(c.phaseMode, c.resolution, c.rate), c.length);
        EXPECT_EQ(eqLatency(c.phaseMode, c.resolution, c.rate), c.latency);
    }
    // This equals mode 2 at the highest resolution, and it grows fourfold from 48 to 192 kHz.
    EXPECT_EQ(longestFirLength(48000), 16384);
    EXPECT_EQ(longestFirLength(192000), 65536);
}

TEST(RackTables, SameDesignIgnoresOnlyWhatNoKernelHolds)
{
    EqSettings a;
    a.bands[3].on = true;
    EqSettings b = a;
    // Threshold, range, the dynamic switch, output level and the attack and release times may all
    // differ at once without calling for a new kernel.
    b.bands[3].thresholdDb = -12.0f;
    b.bands[3].rangeDb = 9.0f;
    b.bands[3].dynamic = true;
    b.outputDb = 4.0f;
    b.dynAttackMs = 1.0f;
    b.dynReleaseMs = 900.0f;
    EXPECT_TRUE(a.sameDesign(b));

    // Each change is applied to a fresh copy, so one cannot hide behind another.
    const auto differs = [&a](auto change)
    {
        EqSettings c = a;
        change(c);
        return !a.sameDesign(c);
    };
    // nextafter gives the smallest possible step above 1, so a comparison with a tolerance would
    // fail.
    EXPECT_TRUE(differs([](EqSettings& c) { c.bands[3].q = std::nextafter(1.0f, 2.0f); }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.bands[3].gainDb = 0.01f; }));
    // Band 23 is off, yet its change still counts as a new design.
    EXPECT_TRUE(differs([](EqSettings& c) { c.bands[23].stereo = 3; }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.soloBand = 3; }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.gainScale = 99.0f; }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.resolution = 3; }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.model = 2; }));
    EXPECT_TRUE(differs([](EqSettings& c) { c.autoGain = true; }));
}

// The equaliser skips its update on identical settings: every field, down to a zero's sign, must count.
TEST(RackTables, IdenticalSeesAChangeInEveryField)
{
    EqSettings a;
    a.bands[5].on = true;
    EXPECT_TRUE(a.identical(EqSettings(a)));

    using Change = void (*)(EqSettings&);
    // Lambdas without captures convert to plain function pointers. Those that write -0.0f replace
    // a default of 0.0f, which == calls equal, so only a comparison of bits can see them. A field
    // added to EqSettings needs an entry here to be covered.
    const Change changes[] = {
        [](EqSettings& c) { c.model = 1; },
        [](EqSettings& c) { c.autoGain = true; },
        [](EqSettings& c) { c.outputDb = -0.0f; },
        [](EqSettings& c) { c.soloBand = 5; },
        [](EqSettings& c) { c.gainScale = std::nextafter(100.0f, 0.0f); },
        [](EqSettings& c) { c.phaseMode = 1; },
        [](EqSettings& c) { c.resolution = 2; },
        [](EqSettings& c) { c.dynAttackMs = 11.0f; },
        [](EqSettings& c) { c.dynReleaseMs = 151.0f; },
        [](EqSettings& c) { c.bands[23].on = true; },
        [](EqSettings& c) { c.bands[5].type = 2; },
        [](EqSettings& c) { c.bands[5].freqHz = 1001.0f; },
        [](EqSettings& c) { c.bands[5].gainDb = -0.0f; },
        [](EqSettings& c) { c.bands[5].q = 1.5f; },
        [](EqSettings& c) { c.bands[5].slope = 2; },
        [](EqSettings& c) { c.bands[5].stereo = 1; },
        [](EqSettings& c) { c.bands[5].dynamic = true; },
        [](EqSettings& c) { c.bands[5].rangeDb = 6.0f; },
        [](EqSettings& c) { c.bands[0].thresholdDb = -29.0f; },
    };
    // The comparison is tried both ways round, so it has to be symmetric.
    for (size_t i = 0; i < std::size(changes); ++i)
    {
        EqSettings c = a;
        changes[i](c);
        EXPECT_FALSE(a.identical(c)) << i;
        EXPECT_FALSE(c.identical(a)) << i;
    }
}

TEST(RackTables, ModuleOrdersAreTheTwentyFourPermutationsInLexicographicOrder)
{
    const auto* rows = moduleOrders();
    EXPECT_EQ(std::string({char('0' + rows[0][0]), char('0' + rows[0][1]), char('0' + rows[0][2]),
                           char('0' + rows[0][3])}),
              "0123");
    std::set<std::string> seen;
    std::string last;
    // A row that sorts to 0123 is a permutation, and strictly rising rows cannot repeat. Reaching
    // 24 distinct rows therefore means that all 4! orders are present.
    for (int r = 0; r < numModuleOrders; ++r)
    {
        std::string row;
        for (int k = 0; k < 4; ++k)
            row += char('0' + rows[r][k]);
        std::string sorted = row;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, "0123") << r;
        // last starts empty, so the first row passes as greater.
        EXPECT_GT(row, last) << r;
        last = row;
        seen.insert(row);
    }
    EXPECT_EQ(seen.size(), 24u);
    EXPECT_EQ(last, "3210");
}

} // namespace
} // namespace quorvane::mix

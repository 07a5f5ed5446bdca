/*
 * Feeds absurd beat positions to the beat-grid helpers and to three effect engines. The first test
 * pins how indices saturate and which beats count as sane; the others start each rig at such a
 * position and demand that a render ends in time with finite samples. They check survival, not the
 * sound itself.
 */
#include "processor/dsp/BeatGrid.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"
#include "support/Watchdog.h"

#include "CubeFxRig.h"
#include "ModeLayerRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane
{
namespace
{

using namespace std::chrono_literals;

// Positions a broken play head has been seen to hand over, past where a double still counts steps.
constexpr double brokenBeats[] = {1.0e19, -1.0e19, 9.2e18, 1.0e300};

TEST(BeatGrid, IndicesStayDefinedForAnyValue)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 2^62 is half of the int64 range, which leaves room to add to an index without overflow.
    // 9.2e18 would still fit in 64 bits but lies above 2^62, about 4.6e18, so it saturates too.
    constexpr int64_t top = int64_t(1) << 62;
    struct Case
    {
        double x;
        int64_t floor, ceil;
    };
    const Case cases[] = {
        {2.5, 2, 3},        {-2.5, -3, -2},        {0.0, 0, 0},        {4.0e9, 4000000000, 4000000000},
        {1.0e19, top, top}, {-1.0e19, -top, -top}, {9.2e18, top, top}, {inf, top, top},
        {-inf, -top, -top}, {std::nan(""), 0, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(beatgrid::floorIndex(c.x), c.floor) << c.x;
        EXPECT_EQ(beatgrid::ceilIndex(c.x), c.ceil) << c.x;
    }
    for (const double beat : brokenBeats)
        EXPECT_FALSE(beatgrid::isSaneBeat(beat)) << beat;
    EXPECT_FALSE(beatgrid::isSaneBeat(std::nan("")));
    EXPECT_TRUE(beatgrid::isSaneBeat(-1.0e9));
    EXPECT_TRUE(beatgrid::isSaneBeat(123456.75));
    // Negative steps wrap upwards into the bar, -1 to 15, where the plain % operator would give
    // -1.
    EXPECT_EQ(beatgrid::stepOfBar(-1), 15);
    EXPECT_EQ(beatgrid::stepOfBar(33), 1);
}

juce::AudioBuffer<float> oneSecondOfNoise()
{
    juce::AudioBuffer<float> b(2, 48000);
    test::fillNoise(b, 0.3f, 7);
    return b;
}

TEST(BrokenBeatPosition, TenEffectEngineRendersOnItsOwnClock)
{
    for (const double beat : brokenBeats)
    {
        test::CubeFxRig rig;
        rig.configure(test::allEffects());
        rig.ppqAtStart = beat;
        auto audio = oneSecondOfNoise();
        // The time limit catches a loop that counts towards an index it cannot reach in practice.
        test::finishesWithin(60s, "10-effect render at a broken position", [&] { rig.process(audio); });
        EXPECT_TRUE(test::allFinite(audio)) << beat;
    }
}

TEST(BrokenBeatPosition, ModeLayerStagesRender)
{
    for (const double beat : brokenBeats)
    {
        test::ModeLayerRig rig;
        auto& config = rig.config();
        // With every stage on and every slice step given a move, no stage is left out of the
        // render through its default setting.
        for (int s = 0; s < numModeLayerStages; ++s)
            config.stages[s] = true;
        for (auto& pattern : config.sliceMoves)
            for (auto& move : pattern)
                move = 1;
        rig.ppq = beat;
        auto audio = oneSecondOfNoise();
        test::finishesWithin(60s, "mode-layer render at a broken position", [&] { rig.render(audio); });
        EXPECT_TRUE(test::allFinite(audio)) << beat;
    }
}

TEST(BrokenBeatPosition, MoreFxSlotsRender)
{
    for (const double beat : brokenBeats)
    {
        test::MoreFxRig rig;
        MoreFxConfig c;
        for (auto& slot : c.slots)
            slot = {true, 100};
        rig.engine.setConfig(c);
        rig.ppq = beat;
        auto audio = oneSecondOfNoise();
        test::finishesWithin(60s, "MORE FX render at a broken position", [&] { rig.render(audio); });
        EXPECT_TRUE(test::allFinite(audio)) << beat;
    }
}

} // namespace
} // namespace quorvane

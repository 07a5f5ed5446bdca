/*
 * Checks deriveMoreFxConfig, which turns a cube position into MORE FX settings. The solved cube is
 * compared with a default-built config, then up to three thousand seeded scrambles are tested
 * against rules rather than fixed numbers: one lead, few companions, and step patterns that agree
 * with the chosen grid. Counters collected during the sweep show at the end that the rarer
 * outcomes did occur.
 */
#include "processor/cube/MoreFxMapping.h"
#include "support/CubeMoves.h"
#include "support/FxConfigMatchers.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::scrambledCube;

TEST(MoreFxMapping, SolvedCubeGivesTheDefaults)
{
    const auto cfg = deriveMoreFxConfig(CubeState());
    EXPECT_TRUE(test::sameConfig(cfg, MoreFxConfig{}));
    EXPECT_EQ(cfg.lead, -1);
    for (const auto& slot : cfg.slots)
    {
        EXPECT_FALSE(slot.on);
        EXPECT_EQ(slot.amount, 50);
    }
    EXPECT_EQ(cfg.chopsGrid, 2);
    EXPECT_EQ(cfg.chopLevels[0], 0);
    EXPECT_EQ(cfg.vinylToneHz, 8000.0f);
}

TEST(MoreFxMapping, LeadCompanionsAndPatternsHoldForManyPositions)
{
    int twoCompanions = 0, grid4 = 0;
    for (unsigned seed = 0; seed < 3000; ++seed)
    {
        const auto cube = scrambledCube(seed, 1 + (int)(seed % 20));
        // A scramble can cancel itself out. The solved cube has lead -1, which would fail the
        // range check below, so it is skipped.
        if (cube.distance() == 0)
            continue;
        const auto cfg = deriveMoreFxConfig(cube);
        SCOPED_TRACE(seed);

        // An assertion, not an expectation, because lead indexes the slots on the next lines.
        ASSERT_TRUE(cfg.lead >= 0 && cfg.lead < numMoreFxEffects);
        EXPECT_TRUE(cfg.slots[cfg.lead].on);
        EXPECT_GE(cfg.slots[cfg.lead].amount, 55);
        int companions = 0, spaces = 0;
        for (int i = 0; i < numMoreFxEffects; ++i)
        {
            if (!cfg.slots[i].on)
                continue;
            spaces += isSpaceEffect(i) ? 1 : 0;
            if (i == cfg.lead)
                continue;
            ++companions;
            EXPECT_TRUE(cfg.slots[i].amount >= 20 && cfg.slots[i].amount <= 60) << cfg.slots[i].amount;
        }
        EXPECT_LE(companions, 2);
        EXPECT_LE(spaces, 1);
        if (cfg.lead == mfxRobot)
        {
            EXPECT_FALSE(cfg.slots[mfxHarmony].on);
        }
        if (cfg.lead == mfxHarmony)
        {
            EXPECT_FALSE(cfg.slots[mfxRobot].on);
        }
        twoCompanions += companions == 2 ? 1 : 0;

        EXPECT_EQ(cfg.chopLevels[0], 100);
        EXPECT_NE(cfg.chopsOrder[0], 255);
        const int g = cfg.chopsGrid;
        ASSERT_TRUE(g == 1 || g == 2 || g == 4);
        grid4 += g == 4 ? 1 : 0;
        // Steps come in groups of g that share order and pitch: with g = 4, steps 1 to 3 must
        // equal step 0. Step 0 takes the other branch because 0 % g is 0, so s - 1 is never
        // negative.
        for (int s = 0; s < 16; ++s)
        {
            if (s % g != 0)
            {
                EXPECT_EQ(cfg.chopsOrder[s], cfg.chopsOrder[s - 1]) << s;
                EXPECT_EQ(cfg.chopsPitch[s], cfg.chopsPitch[s - 1]) << s;
            }
            else if (cfg.chopsOrder[s] != 255)
            {
                EXPECT_LT(cfg.chopsOrder[s], 16);
                // The order value is either the step itself or a multiple of g, so it points to
                // the start of a group.
                EXPECT_TRUE(cfg.chopsOrder[s] == s || cfg.chopsOrder[s] % g == 0);
            }
            EXPECT_LE(cfg.chopLevels[s], 100);
            EXPECT_LE(cfg.timeFills[s], 7);
        }
        EXPECT_TRUE(cfg.punchAttack >= -1.0f && cfg.punchAttack <= 1.0f &&
                    (cfg.punchAttack >= 0.3f || cfg.punchAttack <= -0.4f));
        EXPECT_TRUE(cfg.punchSustain >= -0.8f && cfg.punchSustain <= 0.8f);
        EXPECT_TRUE(cfg.robotOctave >= -1 && cfg.robotOctave <= 1);
        EXPECT_TRUE(cfg.blurFreezeBeats == 0 || cfg.blurFreezeBeats == 2 || cfg.blurFreezeBeats == 4);
        EXPECT_TRUE(cfg.chopDecay == 0.0f || (cfg.chopDecay >= 0.4f && cfg.chopDecay <= 1.0f));
        EXPECT_TRUE(cfg.sweepResonance >= 0.7f && cfg.sweepResonance <= 3.7f);
    }
    EXPECT_GT(twoCompanions, 0);
    EXPECT_GT(grid4, 0);
}

} // namespace
} // namespace quorvane

/*
 * Checks deriveModeLayerConfig, which turns a cube position and a mode number into processing
 * stages, levels and slice patterns. The first two tests cover the solved defaults and the rules
 * each mode keeps over many scrambles. The last two rebuild the labelled Mulberry32 stream and
 * replay its draws one by one, so they pin the number and order of draws as well as the values; a
 * draw added or dropped in the mapping shifts what follows it.
 */
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/FxHash.h"
#include "processor/cube/Mulberry32.h"
#include "support/CubeMoves.h"
#include "support/FxConfigMatchers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace quorvane
{
namespace
{

using test::sameConfig;
using test::scrambledCube;

enum Mode
{
    studio = 0,
    chaos = 1,
    afterHours = 2,
    vocalTexture = 3,
    drums = 4,
    beatQuorvane = 5,
    glitchMode = 6,
    vocalChain = 7,
    moreFx = 8
};

// The parameter type accepts arrays of exactly ten flags, so stages and allowFx must both keep
// that size.
bool anyOf(const bool (&flags)[10])
{
    return std::any_of(std::begin(flags), std::end(flags), [](bool f) { return f; });
}

// A stream of the position with a label, for checks that count draws.
Mulberry32 stream(const CubeState& cube, const char* label)
{
    // Larger than the bare sticker text, because labelledStreamSeed places the label behind it.
    char buffer[stickerBufferSize];
    cube.stickerString(buffer);
    return Mulberry32(labelledStreamSeed(buffer, label));
}

TEST(ModeLayerMapping, SolvedCubeGivesTheDefaultsInEveryMode)
{
    for (const int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 99})
    {
        const auto cfg = deriveModeLayerConfig(CubeState(), mode);
        EXPECT_TRUE(sameConfig(cfg, ModeLayerConfig{})) << mode;
        EXPECT_FALSE(anyOf(cfg.stages));
        EXPECT_FALSE(anyOf(cfg.allowFx));
        EXPECT_FALSE(cfg.colourOn);
    }
}

TEST(ModeLayerMapping, InvariantsOfEachModeHoldForManyPositions)
{
    int sawCompanionlessStudio = 0;
    for (unsigned seed = 0; seed < 1500; ++seed)
    {
        const auto cube = scrambledCube(seed, 1 + (int)(seed % 20));
        if (cube.distance() == 0)
            continue;
        SCOPED_TRACE(seed);

        const auto st = deriveModeLayerConfig(cube, studio);
        for (const int mode : {(int)chaos, (int)vocalChain, (int)moreFx, 42})
            EXPECT_TRUE(sameConfig(st, deriveModeLayerConfig(cube, mode))) << mode;
        EXPECT_TRUE(anyOf(st.stages));
        EXPECT_FALSE(st.stages[stageReel] && st.stages[stageTapeStop]);
        // Relies on the enum order: the stages from muffle onward are the ones studio does not
        // use.
        for (int s = stageMuffle; s < numModeLayerStages; ++s)
            EXPECT_FALSE(st.stages[s]);
        EXPECT_TRUE(st.colourOn);
        // Exact comparison, so the thirds must be the same doubles as 1.0 / 3.0 and 2.0 / 3.0.
        EXPECT_TRUE(st.delayBeats == 0.75 || st.delayBeats == 0.5 || st.delayBeats == 1.0 ||
                    st.delayBeats == 1.5 || st.delayBeats == 0.25 || st.delayBeats == 1.0 / 3.0 ||
                    st.delayBeats == 2.0 / 3.0 || st.delayBeats == 2.0);
        EXPECT_TRUE(st.width == 0.55f || st.width == 1.0f || (st.width >= 1.2f && st.width <= 1.6f));
        // Counted so that the test proves studio can leave all companion effects off.
        sawCompanionlessStudio += anyOf(st.allowFx) ? 0 : 1;

        const auto ah = deriveModeLayerConfig(cube, afterHours);
        EXPECT_FALSE(ah.stages[stageTapeStop]);
        EXPECT_TRUE(ah.stages[stageMuffle] || ah.stages[stagePitch]);
        EXPECT_LE(ah.tiltDb, 1.5f);
        EXPECT_LE(ah.tapeAmount, 0.75f);
        EXPECT_FALSE(anyOf(ah.allowFx));
        EXPECT_TRUE(ah.colourOn);
        EXPECT_TRUE(ah.muffleMode == 0 || ah.muffleMode == 2 || ah.muffleMode == 4);

        const auto vt = deriveModeLayerConfig(cube, vocalTexture);
        EXPECT_TRUE(vt.stages[stageVox]);
        EXPECT_FALSE(vt.colourOn);
        EXPECT_FALSE(anyOf(vt.allowFx));
        for (int s = 0; s < numModeLayerStages; ++s)
            if (s != stageVox && s != stageReverb && s != stageTape)
            {
                EXPECT_FALSE(vt.stages[s]) << s;
            }

        const auto dr = deriveModeLayerConfig(cube, drums);
        EXPECT_TRUE(dr.stages[stageDrums]);
        EXPECT_FALSE(anyOf(dr.allowFx));
        EXPECT_TRUE(dr.drumMain >= 0 && dr.drumMain < 6);
        EXPECT_TRUE(dr.drumLevels[dr.drumMain] >= 0.55f && dr.drumLevels[dr.drumMain] <= 1.0f);
        EXPECT_TRUE(dr.drumVariant >= 0 && dr.drumVariant <= 2);

        for (const int mode : {beatQuorvane, glitchMode})
        {
            const auto sl = deriveModeLayerConfig(cube, mode);
            EXPECT_TRUE(sl.stages[stageSlice]);
            EXPECT_EQ(sl.glitch, mode == glitchMode ? 1 : 0);
            // Beat mode runs the drums stage beside the slices; glitch mode leaves it off and sets
            // the glitch flag.
            EXPECT_EQ(sl.stages[stageDrums], mode == beatQuorvane);
            EXPECT_FALSE(anyOf(sl.allowFx));
            for (int p = 0; p < 2; ++p)
            {
                EXPECT_EQ(sl.sliceMoves[p][0], 0);
                for (int s = 0; s < 16; ++s)
                {
                    EXPECT_LE(sl.sliceMoves[p][s], 8);
                    EXPECT_LT(sl.sliceOffsets[p][s], 16);
                    // Move 8 is confined to the last four steps of a pattern.
                    if (sl.sliceMoves[p][s] == 8)
                    {
                        EXPECT_GE(s, 12);
                    }
                }
            }
        }
    }
    EXPECT_GT(sawCompanionlessStudio, 0);
}

// Counts the draws of the BEAT QUORVANE slice patterns one by one: at step 8 a first draw below 0.6 ends the
// move without a density draw, and the offset draw still follows.
TEST(ModeLayerMapping, BeatQuorvaneStepEightTakesItsOwnDrawFirst)
{
    // The weights add up to 1 and are walked cumulatively: a draw of 0.5 passes 0.3 and 0.46 and
    // stops at 0.52, giving move 3.
    constexpr double weights[8] = {0.3, 0.16, 0.06, 0.12, 0.18, 0.04, 0.1, 0.04};
    int shortStepEights = 0;
    for (unsigned seed = 0; seed < 200; ++seed)
    {
        const auto cube = scrambledCube(seed, 2 + (int)(seed % 9));
        if (cube.distance() == 0)
            continue;
        auto s = stream(cube, "|beatqu");
        // The first draw sets the density: each undecided step gets a move with a chance between
        // 0.26 and 0.44.
        const double q = 0.26 + 0.18 * s.next();
        uint8_t moves[2][16] = {}, offsets[2][16] = {};
        for (int p = 0; p < 2; ++p)
            for (int step = 0; step < 16; ++step)
            {
                uint8_t move = 0;
                // Step 0 is fixed to no move and takes no density draw, just its offset.
                bool decided = step == 0;
                if (!decided && step == 8)
                {
                    const double first = s.next();
                    decided = first < 0.6;
                    shortStepEights += decided ? 1 : 0;
                }
                if (!decided && s.next() < q)
                {
                    // A draw of 0.97 passes the first seven weights, 0.96 in all, and picks move
                    // 8; before step 12 that becomes move 1.
                    const double r2 = s.next();
                    double sum = 0.0;
                    for (int k = 1; k <= 8 && move == 0; ++k)
                        if (r2 <= (sum += weights[k - 1]))
                            move = (uint8_t)(k == 8 && step < 12 ? 1 : k);
                }
                moves[p][step] = move;
                // Drawn even when the step has no move, otherwise later draws would slip.
                offsets[p][step] = (uint8_t)std::floor(16 * s.next());
            }
        const auto cfg = deriveModeLayerConfig(cube, beatQuorvane);
        EXPECT_EQ(std::memcmp(cfg.sliceOffsets, offsets, sizeof(offsets)), 0) << seed;
        EXPECT_EQ(std::memcmp(cfg.sliceMoves[0], moves[0], 16), 0) << seed;
        // One draw after both patterns decides whether the second repeats the first one's moves.
        // The offsets are not copied, so both sets are compared as drawn.
        const bool copied = s.next() < 0.5;
        EXPECT_EQ(std::memcmp(cfg.sliceMoves[1], moves[copied ? 0 : 1], 16), 0) << seed;
    }
    EXPECT_GT(shortStepEights, 0);
}

// A DRUMS companion that lands on the main treatment costs one draw and leaves the main level alone.
TEST(ModeLayerMapping, DrumsCompanionOnTheMainTreatmentIsDropped)
{
    int hits = 0;
    for (unsigned seed = 0; seed < 3000 && hits < 5; ++seed)
    {
        const auto cube = scrambledCube(seed, 1 + (int)(seed % 12));
        if (cube.distance() == 0)
            continue;
        auto s = stream(cube, "|drumsx");
        const int main = (int)std::floor(6 * s.next());
        // Computed in double and then narrowed to float, since the level is compared exactly
        // below.
        const float mainLevel = (float)(0.55 + 0.45 * s.next());
        // Positions below 0.15 are skipped because the replay covers those that draw companions.
        if (s.next() < 0.15)
            continue;
        const int companions = s.next() >= 0.6 ? 2 : 1;
        bool hitMain = false;
        for (int c = 0; c < companions; ++c)
        {
            // A companion off the main treatment takes two draws, one that lands on it a single
            // draw.
            const int j = (int)std::floor(6 * s.next());
            if (j == main)
                hitMain = true;
            else
                s.next();
        }
        if (!hitMain)
            continue;
        ++hits;
        const auto cfg = deriveModeLayerConfig(cube, drums);
        EXPECT_EQ(cfg.drumMain, main);
        EXPECT_EQ(cfg.drumLevels[main], mainLevel);
        // The variant is the next draw, so an extra or missing companion draw would show up here;
        // a draw of 0.5 gives variant 1.
        EXPECT_EQ(cfg.drumVariant, (int)std::floor(3 * s.next()));
    }
    EXPECT_GT(hits, 0);
}

} // namespace
} // namespace quorvane

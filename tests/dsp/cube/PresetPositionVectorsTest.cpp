/*
 * Replays the move lists of built-in presets and checks that the resulting positions still give
 * the effects pinned for them. Each row turns its moves into a cube, then compares only what it
 * pins: the distance, the MORE FX lead and slots, the studio stages or the drum treatment. A
 * change in the cube code or in either derive function that shifts one of these results fails here
 * under the preset's name.
 */
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "support/CubeMoves.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorvane
{
namespace
{

// Positions of built-in presets whose effect settings are pinned: each MORE FX row must put its category's
// effect in the lead; the studio rows must give their category's stage switches; the drum row its treatment.
struct PresetRow
{
    const char* name;
    const char* moves;
    int distance;                         // -1: not pinned
    int moreFxLead;                       // -1: not pinned
    // As a bit set, 0 would pin a row with no stage on, which is why -1 marks the unpinned state.
    int studioStages;                     // bit s = stage s on, for stages 0..9; -1: not pinned
    int drumMain;                         // -1: not pinned
    // Read only in rows that also pin moreFxLead; left empty, its comparison loop runs zero times.
    std::vector<FxSlot> moreFxSlots = {}; // exact on/amount of all 19 slots, when given
};

// Starts from default slots for the full effect count and switches on the named ones, so an effect
// missing from the list is expected to be off. Indices must lie below numMoreFxEffects, as the
// write has no range check.
std::vector<FxSlot> slotsWith(std::initializer_list<std::pair<int, int>> on)
{
    std::vector<FxSlot> slots((size_t)numMoreFxEffects, FxSlot{});
    for (const auto& [index, amount] : on)
        slots[(size_t)index] = {true, amount};
    return slots;
}

TEST(PresetPositionVectors, BuiltInRowsGiveTheirEffects)
{
    const PresetRow rows[] = {
        {"Ducked Turn", "0 11 15", 30, mfxPump, -1, -1,
         slotsWith({{mfxPump, 70}, {mfxChops, 47}, {mfxRobot, 57}})},
        {"Phased Block", "3 16 5 12 8 2 15", -1, mfxSwirl, -1, -1},
        {"Filtered Slice", "14 16 1 15 5 7 1 8 16", -1, mfxSweep, -1, -1},
        {"Chopped Core", "16 5 17 9 7 16", -1, mfxPan, -1, -1},
        {"Scratched Center", "10 17 5 12 17 15 13", -1, mfxVinyl, -1, -1},
        {"Broadcast Pair", "15 3 7 14 11 6 13", -1, mfxRadio, -1, -1},
        {"Overdriven Flip", "4 2", 22, mfxDirt, -1, -1},
        {"Big Snare PLL", "1 16 6 16 6", -1, mfxGateVerb, -1, -1},
        {"Pulled Spin", "0 2 17 5 15", -1, mfxSwell, -1, -1},
        {"Choir Flip", "15 5 7 0 12 1 7 13", -1, mfxShimmer, -1, -1},
        {"Low End Cubie", "14 9 16 11", -1, mfxSub, -1, -1},
        {"Smacked Axis", "13 9 12 15 12 14 2 13 14", -1, mfxPunch, -1, -1},
        {"Resonant Twist", "11 17 11 4 9 10 12 9", -1, mfxResonate, -1, -1},
        {"Choir Turn", "17 15 4", -1, mfxHarmony, -1, -1},
        {"Cyborg Twist", "10 5 8 10 4 10 13 16 0", -1, mfxRobot, -1, -1},
        {"Blurred OLL", "10 8 3 7 16 5", -1, mfxBlur, -1, -1},
        {"Diced PLL", "4 13 17 15 9", -1, mfxChop, -1, -1},
        {"Repeated Slice", "6 1 14 10 13 11 7 8 0", -1, mfxTime, -1, -1},
        {"Choir Spin", "7 3 13", -1, mfxChops, -1, -1},
        {"Cubie Tape", "5 1", 22, -1, 1 << stageTape, -1},
        {"Full Wash", "9 12 5 0", -1, -1, (1 << stageTape) | (1 << stageDelay) | (1 << stageReverb), -1},
        {"Fat Corner", "8 11 16 1 17 14", -1, -1, -1, 1},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const auto cube = test::cubeFromMoves(row.moves);
        if (row.distance >= 0)
        {
            EXPECT_EQ(cube.distance(), row.distance);
        }
        if (row.moreFxLead >= 0)
        {
            const auto cfg = deriveMoreFxConfig(cube);
            EXPECT_EQ(cfg.lead, row.moreFxLead) << moreFxEffectNames[row.moreFxLead];
            for (size_t i = 0; i < row.moreFxSlots.size(); ++i)
            {
                EXPECT_EQ(cfg.slots[i].on, row.moreFxSlots[i].on) << moreFxEffectNames[i];
                // The amount of a slot that is off is left unchecked; slotsWith gives it just the
                // default.
                if (row.moreFxSlots[i].on)
                {
                    EXPECT_EQ(cfg.slots[i].amount, row.moreFxSlots[i].amount) << moreFxEffectNames[i];
                }
            }
        }
        if (row.studioStages >= 0)
        {
            const auto cfg = deriveModeLayerConfig(cube, 0);
            // Goes through all the stages, not just those in the mask, so an extra stage fails
            // too. A mask of 5 has bits 0 and 2 set: shifted by 2 it ends in 1 and expects stage 2
            // on, shifted by 1 it ends in 0 and expects stage 1 off.
            for (int s = 0; s < numModeLayerStages; ++s)
                EXPECT_EQ(cfg.stages[s], ((row.studioStages >> s) & 1) != 0) << modeLayerStageNames[s];
        }
        if (row.drumMain >= 0)
        {
            const auto cfg = deriveModeLayerConfig(cube, 4);
            EXPECT_TRUE(cfg.stages[stageDrums]);
            EXPECT_EQ(cfg.drumMain, row.drumMain);
        }
    }
}

} // namespace
} // namespace quorvane

/*
 * Applies built-in presets, or restores states that name them, and reads back what the processor
 * then holds: cube, steps, parameters, vocal chain and drum flag. Each test first puts the
 * processor into a state the preset has to change or leave alone, so that a value which was right
 * by chance does not pass.
 */
#include "presets/builtin/BuiltinPresets.h"
#include "support/CubeMoves.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

const PresetData& builtin(const char* name)
{
    const auto* p = findPresetByName(getBuiltinPresets(), name);
    EXPECT_NE(p, nullptr) << name;
    // Returned when the name is unknown, so the reference stays valid and the test goes on after
    // the failure is noted.
    static const PresetData none;
    return p != nullptr ? *p : none;
}

StepPattern steps(const QuorvaneProcessor& p)
{
    StepPattern s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = p.getStep(i);
    return s;
}

// A saved state of a fresh instance whose "preset" names the given preset.
juce::MemoryBlock stateNaming(const char* presetName)
{
    ProcessorHarness fresh;
    auto xml = test::stateXml(test::saveState(*fresh.processor));
    // Only the name is replaced; cube and parameters stay those of a fresh instance, so whatever
    // the restore derives from the preset comes from its name.
    xml->setAttribute("preset", presetName);
    return test::blockFromXml(*xml);
}

TEST(BuiltinPresetApply, RestoringADrumGroupPresetsNameSetsTheDrumFlag)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    const struct
    {
        const char* name;
        bool drums;
    } cases[] = {
        {"Brickwall Face", true},  // THROW ON DRUM BUS
        {"Air Algo", true},        // THROW ON HATS
        {"Ducked Turn", true},     // MAKE IT PUMP
        {"Smacked Axis", true},    // MAKE IT PUNCH
        {"Big Snare PLL", true},   // 80S GATED
        {"INIT", false},           // the solved state
        {"Fat Corner", false},     // DRUMS mode, but the 808 + BASS group
        {"Cubie Tape", false},     // MAKE IT DUSTY
        {"Clean Pop Lead", false}, // a vocal chain
        {"BRICKWALL FACE", false}, // the name in other capitals
        {"brickwall face", false}, {"Not A Built-in", false},
    };
    for (const auto& c : cases)
    {
        // Starts from the opposite value, so the restore has to write the flag in both directions.
        test::ProcessorProbe::drumPreset(p).store(!c.drums);
        test::restoreState(p, stateNaming(c.name));
        EXPECT_EQ(p.isDrumPreset(), c.drums) << c.name;
        // The name is kept as saved even when it matches no built-in; the match for the flag minds
        // capitals.
        EXPECT_EQ(p.getPresetName(), c.name);
    }
}

TEST(BuiltinPresetApply, CubieTapeRebuildsItsCubeAndLeavesTheSteps)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    // Gives the steps something to lose and starts the sequencer, so the checks below can tell
    // stopping it from clearing it.
    p.setStepOnMessageThread(3, 9);
    h.set("seqRun", 1);
    const auto before = steps(p);
    p.applyPreset(builtin("Cubie Tape"));
    EXPECT_EQ(test::stickerText(p.readSnapshot().cube), test::stickerText(test::cubeFromMoves("5 1")));
    EXPECT_FLOAT_EQ(h.get("intensity"), 45);
    EXPECT_FLOAT_EQ(h.get("mix"), 100);
    EXPECT_FLOAT_EQ(h.get("fxMode"), 0);
    EXPECT_FLOAT_EQ(h.get("seqRun"), 0);
    EXPECT_EQ(steps(p), before);
    EXPECT_FALSE(p.isDrumPreset());
}

TEST(BuiltinPresetApply, MovesByItselfStartsItsPattern)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    p.applyPreset(builtin("Sexy Move"));
    EXPECT_EQ(test::stickerText(p.readSnapshot().cube), test::stickerText(test::cubeFromMoves("12 8")));
    EXPECT_FLOAT_EQ(h.get("seqRun"), 1);
    EXPECT_FLOAT_EQ(h.get("seqRate"), 1);
    // Starts from rests, so the comparison also proves that the twelve other steps are empty.
    auto expected = restPattern();
    expected[0] = 0;  // R
    expected[4] = 4;  // U
    expected[8] = 1;  // R'
    expected[12] = 5; // U'
    EXPECT_EQ(steps(p), expected);

    // Pattern 14 holds "R2", played as a single R.
    p.applyPreset(builtin("T-Perm Dub"));
    // Pins the text that the next line counts on: its eleventh entry, index 10, is the R2, and R
    // is move 0.
    ASSERT_EQ(builtin("T-Perm Dub").seq, "R . U R' . U' . R' F . R2 . U' . . .");
    EXPECT_EQ(p.getStep(10), 0);
}

TEST(BuiltinPresetApply, VocalChainRowsTurnNoCube)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    // A drum preset goes first, so the flag is set and the vocal row has to clear it.
    p.applyPreset(builtin("Smacked Axis"));
    ASSERT_TRUE(p.isDrumPreset());
    p.setStepOnMessageThread(5, 2);
    const auto before = steps(p);
    const auto& row = builtin("Melodic Trap Adlib");
    p.applyPreset(row);
    // The cube is solved with an empty history, so the row resets it and does not keep the one
    // before.
    EXPECT_EQ(p.readSnapshot().cube, CubeState());
    EXPECT_EQ(p.readSnapshot().historyLength, 0);
    EXPECT_FLOAT_EQ(h.get("fxMode"), 7);
    EXPECT_FLOAT_EQ(h.get("seqRun"), 0);
    EXPECT_EQ(steps(p), before);
    EXPECT_EQ(p.getVoxString(), row.vox);
    EXPECT_FALSE(p.isDrumPreset());
}

} // namespace
} // namespace quorvane

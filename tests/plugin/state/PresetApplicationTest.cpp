/*
 * Checks that applying a preset leaves the processor with the cube, step pattern, parameters,
 * vocal string and rack the preset asks for, and that a capture reads them back. The tests fill a
 * PresetData, call applyPreset and read the result through getters straight away, while twists and
 * undo go in as commands and take effect when a block is processed. Empty strings matter: an empty
 * step or rack string keeps what the user has. The capture test closes the loop by applying the
 * captured preset to a second processor.
 */
#include "processor/DefaultVoxString.h"
#include "support/CubeMoves.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// Gathers the pattern into one value, so a single EXPECT_EQ also catches steps that changed by
// accident.
StepPattern steps(const QuorvaneProcessor& p)
{
    StepPattern s{};
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = p.getStep(i);
    return s;
}

// Counts the parameter changes a host is told about.
struct HostSpy : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor* p, int index, float) override
    {
        // Keeps names, repeats included, so a test can ask which parameters were announced and
        // which were not.
        changed.add(p->getParameters()[index]->getName(100));
    }
    // Pure virtual in JUCE, so it needs a body although nothing is recorded.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::StringArray changed;
};

TEST(PresetApplication, RebuildsTheCubeFromSolvedAndSetsFiveParameters)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    p.pushCommand({ProcessorCommand::twist, 1, 1, -1, 0, 0}); // something to replace
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    // The twist waits until a block runs. After this the history holds one twist, which comes back
    // below as the before list of the load animation.
    h.process(buffer);
    h.set("out", -3);
    h.set("tempo", 99);

    // Joins after the setup, so the earlier change to out is not recorded and cannot upset the
    // check for Output.
    HostSpy spy;
    p.addListener(&spy);
    PresetData preset;
    preset.name = "R U R'";
    preset.moves = "0 4 1";
    preset.intensity = 72;
    preset.mix = 55;
    preset.fxMode = 5;
    preset.seqRun = true;
    preset.seqRate = 2;
    const int serial = p.getStateSerial();
    const int moveCount = p.readSnapshot().moveCount;
    p.applyPreset(preset);
    // The spy is destroyed before the harness, so it has to leave the listener list first.
    p.removeListener(&spy);

    const auto snap = p.readSnapshot();
    EXPECT_EQ(test::stickerText(snap.cube), test::stickerText(test::cubeFromMoves("0 4 1")));
    EXPECT_EQ(snap.historyLength, 3);
    // Three moves raise the count by one: a preset counts as a single move.
    EXPECT_EQ(snap.moveCount, moveCount + 1);
    EXPECT_EQ(p.getStateSerial(), serial + 1);
    EXPECT_EQ(p.getPresetName(), "R U R'");
    EXPECT_TRUE(p.isLoadAnimationPending());
    std::vector<Twist> before, after;
    ASSERT_TRUE(p.takeLoadAnimation(before, after));
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(after.size(), 3u);
    EXPECT_FALSE(p.isLoadAnimationPending());
    EXPECT_EQ(p.getEngineMode(), 5);

    EXPECT_FLOAT_EQ(h.get("intensity"), 72);
    EXPECT_FLOAT_EQ(h.get("mix"), 55);
    EXPECT_FLOAT_EQ(h.get("fxMode"), 5);
    EXPECT_FLOAT_EQ(h.get("seqRun"), 1);
    EXPECT_FLOAT_EQ(h.get("seqRate"), 2);
    EXPECT_FLOAT_EQ(h.get("out"), -3);
    EXPECT_FLOAT_EQ(h.get("tempo"), 99);
    for (const char* name : {"Intensity", "Mix", "FX Mode", "Sequencer Rate", "Sequencer Run"})
        EXPECT_TRUE(spy.changed.contains(name)) << name;
    EXPECT_FALSE(spy.changed.contains("Output"));

    // UNDO walks back through the preset's own moves.
    p.pushCommand({ProcessorCommand::undo, 0, 0, 0, 0, 0});
    h.process(buffer);
    // The history was 0 4 1, and one undo takes off the 1.
    EXPECT_EQ(test::stickerText(p.readSnapshot().cube), test::stickerText(test::cubeFromMoves("0 4")));
}

TEST(PresetApplication, PatternsFillTheStepsAndAnEmptyPatternKeepsThem)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData preset;
    preset.seq = "R . U' .";
    p.applyPreset(preset);
    // The four tokens fill steps 0 to 3 and the remaining steps become rests. R is code 0 and U'
    // is code 5.
    auto expected = restPattern();
    expected[0] = 0;
    expected[2] = 5;
    EXPECT_EQ(steps(p), expected);

    preset.seq = "R2 . . U2";
    p.applyPreset(preset);
    // Step 2 is a rest again, so a new pattern replaces the old one outright. The 2 of a half turn
    // is dropped: R2 gives 0, the same code as R.
    expected = restPattern();
    expected[0] = 0;
    expected[3] = 4;
    EXPECT_EQ(steps(p), expected);

    p.setStepOnMessageThread(9, 7); // the user's edit
    preset.seq = "";
    p.applyPreset(preset);
    // expected is not reset here: steps 0 and 3 must survive along with the edit.
    expected[9] = 7;
    EXPECT_EQ(steps(p), expected);
}

TEST(PresetApplication, DrumGroupPresetsTurnConditioningOffUntilAnotherGroupOrARestore)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData preset;
    preset.category = "MAKE IT PUNCH";
    p.applyPreset(preset);
    EXPECT_TRUE(p.isDrumPreset());
    preset.category = "THROW ON HATS";
    p.applyPreset(preset);
    EXPECT_TRUE(p.isDrumPreset());
    preset.category = "ECHO THROWS";
    p.applyPreset(preset);
    EXPECT_FALSE(p.isDrumPreset());

    preset.category = "MAKE IT PUMP";
    p.applyPreset(preset);
    juce::MemoryBlock state;
    p.getStateInformation(state);
    p.setStateInformation(state.getData(), (int)state.getSize()); // no built-in of that name
    EXPECT_FALSE(p.isDrumPreset());
}

TEST(PresetApplication, VocalAndRackStringsApplyOnlyWhenTheyCount)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData preset;
    preset.vox = "tune=0";
    preset.fxMode = 3; // not VOCAL CHAIN: the vocal string is not applied
    p.applyPreset(preset);
    EXPECT_EQ(p.getVoxString(), defaultVoxString());
    preset.fxMode = 7;
    p.applyPreset(preset);
    EXPECT_EQ(p.getVoxString(), "tune=0");

    preset.rack = "on=1;ca=66";
    p.applyPreset(preset);
    EXPECT_FLOAT_EQ(h.get("rackOn"), 1);
    EXPECT_FLOAT_EQ(h.get("compAmt"), 66);
    // Differs from the 66 in the string, so applying the rack again would show.
    h.set("compAmt", 10);
    preset.rack = "";
    p.applyPreset(preset);
    EXPECT_FLOAT_EQ(h.get("compAmt"), 10); // empty rack string: the rack stays
}

TEST(PresetCapture, RecordsTheCurrentStateAndAppliesBackToTheSame)
{
    ProcessorHarness a;
    auto& p = *a.processor;
    PresetData preset;
    preset.moves = "3 8 12 17";
    preset.seq = "R . U' . 18";
    preset.fxMode = 7;
    preset.intensity = 44;
    preset.mix = 81;
    preset.seqRun = true;
    preset.seqRate = 0;
    preset.vox = "tune=0;speed=3";
    p.applyPreset(preset);
    // Adds code 0 to the history once the block runs, so the capture must hold five moves and not
    // the preset's four.
    p.pushCommand({ProcessorCommand::twist, 0, 1, -1, 0, 0}); // R after the preset
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    a.process(buffer);

    const auto captured = p.capturePreset("MINE");
    EXPECT_EQ(captured.name, "MINE");
    EXPECT_EQ(captured.category, "MY PRESETS");
    EXPECT_EQ(captured.moves, "3 8 12 17 0");
    EXPECT_FLOAT_EQ(captured.intensity, 44);
    EXPECT_FLOAT_EQ(captured.mix, 81);
    EXPECT_EQ(captured.fxMode, 7);
    EXPECT_TRUE(captured.seqRun);
    EXPECT_EQ(captured.seqRate, 0);
    // Written as 16 numbers with -1 for a rest, although the pattern came in as a mix of letters,
    // dots and a number.
    EXPECT_EQ(captured.seq, "0 -1 5 -1 18 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(captured.vox, "tune=0;speed=3");
    EXPECT_TRUE(captured.rack.isEmpty()); // rack off
    EXPECT_EQ(captured.pack, 0);

    ProcessorHarness b;
    // Off the default of 40, so a reset of the rack would be noticed.
    b.set("compAmt", 12);
    b.processor->applyPreset(captured);
    EXPECT_EQ(test::stickerText(b.processor->readSnapshot().cube), test::stickerText(p.readSnapshot().cube));
    EXPECT_FLOAT_EQ(b.get("compAmt"), 12); // the captured preset leaves the rack alone
    EXPECT_EQ(b.processor->capturePreset("MINE").seq, captured.seq);

    // Turns both conditions round: outside mode 7 the vocal string is left out, and with the rack
    // on its string is written.
    a.set("fxMode", 2);
    a.set("rackOn", 1);
    const auto withRack = p.capturePreset("R");
    EXPECT_TRUE(withRack.vox.isEmpty());
    EXPECT_TRUE(withRack.rack.startsWith("on=1.00;"));
}

} // namespace
} // namespace quorvane

/*
 * Drives the editor's timer callback by hand and checks what one tick, or the once-a-second
 * checks, carry from the processor and the settings into the window. Button clicks and parameter
 * changes alter the processor's side first; a tick then refreshes labels, cube view, meters and
 * the visible mode from it. With no audio running the tick also carries out the queued commands
 * itself. The slower checks record the mode in use and decide which of tour, update card and
 * consent bar may show, so those tests wait with untilNextSecond instead of ticking once.
 */
#include "EditorFixture.h"

#include "processor/cube/MoveCodes.h"
#include "support/ProcessorProbe.h"

#include <cstring>
#include <memory>
#include <thread>

namespace quorvane::test
{
namespace
{

// Finishes the cube view's twists, a second of its clock per tick, until its animation is idle.
void finishAnimation(QuorvaneEditor& e)
{
    // The new clock starts at the view's present time, so time does not jump back. The lambda
    // shares ownership of the counter because the view keeps the clock after this function
    // returns; its time then stands still until the next call moves it on.
    auto now = std::make_shared<double>(e.cubeView.clock());
    e.cubeView.clock = [now] { return *now; };
    // The limit of 200 ticks ends the loop even if the view does not settle, so the caller's
    // comparison fails instead of the test hanging.
    for (int guard = 0; guard < 200 && (e.cubeView.isTwisting() || !e.cubeView.getPendingTwists().empty());
         ++guard)
    {
        *now += 1.0;
        e.timerCallback();
    }
}

juce::String lastTwistOf(const CubeSnapshot& s)
{
    // The name may fill its array without a terminator; the extra zeroed byte ends the string in
    // that case.
    char name[sizeof(s.lastTwistName) + 1] = {};
    std::memcpy(name, s.lastTwistName, sizeof(s.lastTwistName));
    return juce::String::fromUTF8(name);
}

TEST_F(EditorTest, ATwistFromAButtonReachesTheCubeWithinOneTickWithoutAudio)
{
    auto& e = open();
    e.shuffleButton.onClick();
    // No audio block has been processed, so this tick applies the shuffle itself before it
    // refreshes the view and the labels.
    e.timerCallback();

    const auto s = snapshot();
    EXPECT_EQ(s.historyLength, 12);
    EXPECT_NE(s.cube, CubeState());
    // The view runs the first of the twelve and queues the others.
    EXPECT_TRUE(e.cubeView.isTwisting());
    EXPECT_EQ(e.cubeView.getPendingTwists().size(), 11u);

    const auto name = lastTwistOf(s);
    EXPECT_EQ(e.twistLabel.getText(), name);
    EXPECT_EQ(e.lettersButton.getButtonText(), "WHAT'S " + name + "?");
    // The code may fill its array too, hence the bounded length.
    EXPECT_EQ(e.codeLabel.getText(),
              juce::String::fromUTF8(s.cubeFxConfig.code,
                                     (int)strnlen(s.cubeFxConfig.code, sizeof(s.cubeFxConfig.code))));
    EXPECT_NE(e.codeLabel.getText(), "CLEAN");
    // CHAOS is the distance as a share of 48: a distance of 12 would read 12 / 48 = 25%.
    EXPECT_EQ(e.statusLabel.getText(),
              "CHAOS " + juce::String(juce::roundToInt(s.cubeFxConfig.distance / 48.0 * 100.0)) +
                  juce::String::fromUTF8("%   \xc2\xb7   MOVES 12"));

    finishAnimation(e);
    // The snapshot already holds the cube after all twelve twists, while the view reaches it only
    // when its queue has been played.
    EXPECT_EQ(e.cubeView.getCube(), s.cube);
    EXPECT_EQ(e.cubeView.getMoveCount(), s.moveCount);
}

TEST_F(EditorTest, WhileAudioRunsTheTimerLeavesCommandsToTheAudioThread)
{
    auto& e = open();
    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    // One processed block is enough for the editor to regard audio as running, so the next tick
    // leaves the queue alone.
    h.process(block);

    e.undoButton.onClick(); // nothing to undo, but it waits in the queue
    e.shuffleButton.onClick();
    e.timerCallback();
    EXPECT_EQ(snapshot().historyLength, 0);

    // After this pause without a block the timer regards audio as stopped and empties the queue
    // itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(160));
    e.timerCallback();
    // The undo was queued first and met an empty history, so the shuffle's twelve moves are all
    // still there.
    EXPECT_EQ(snapshot().historyLength, 12);
}

TEST_F(EditorTest, LabelsShowTheSolvedCubeAndVocalMode)
{
    auto& e = open();
    EXPECT_EQ(e.codeLabel.getText(), "CLEAN");
    EXPECT_EQ(e.statusLabel.getText(), juce::String::fromUTF8("CHAOS 0%   \xc2\xb7   MOVES 0"));
    EXPECT_EQ(e.twistLabel.getText(), "");
    EXPECT_EQ(e.lettersButton.getButtonText(), "LETTERS?");

    // Mode 7 is the vocal chain, where the labels no longer describe the cube.
    setParameter("fxMode", 7);
    e.timerCallback();
    EXPECT_EQ(e.codeLabel.getText(), "VOCAL MODE");
    EXPECT_EQ(e.statusLabel.getText(), "TUNE + MIX FOR VOCALS");
}

TEST_F(EditorTest, MixButtonFollowsTheRackSwitchWithinOneTick)
{
    auto& e = open();
    EXPECT_EQ(e.mixButton.getButtonText(), "MIX RACK");

    setParameter("rackOn", 1);
    e.timerCallback();
    EXPECT_EQ(e.mixButton.getButtonText(), juce::String::fromUTF8("MIX RACK \xe2\x97\x8f"));
    // The dot and the theme's colour both mark the rack as on; switching it off has to take back
    // the two of them.
    EXPECT_EQ(e.mixButton.findColour(juce::TextButton::textColourOffId), themeColour(0));

    // A theme change puts back the plain text until the next tick.
    e.themeMenuResult(3);
    EXPECT_EQ(e.mixButton.getButtonText(), "MIX RACK");
    e.timerCallback();
    EXPECT_EQ(e.mixButton.getButtonText(), juce::String::fromUTF8("MIX RACK \xe2\x97\x8f"));

    setParameter("rackOn", 0);
    e.timerCallback();
    EXPECT_EQ(e.mixButton.getButtonText(), "MIX RACK");
    EXPECT_EQ(e.mixButton.findColour(juce::TextButton::textColourOffId), uiColour(3));
}

TEST_F(EditorTest, AThemeChosenInAnotherEditorArrivesAtTheNextTick)
{
    auto& e = open();
    // The second editor gets a processor of its own, so the theme can reach the first one only
    // through the state that all editors share.
    QuorvaneProcessor other;
    other.setUiScale(1.0f);
    {
        QuorvaneEditor second(other);
        second.themeMenuResult(4); // MONO
    }
    // The shared counter has moved on but this editor has not looked yet; the tick notices the
    // difference and takes over the theme.
    EXPECT_NE(e.content.seenThemeChange, themeChangeCount);
    e.timerCallback();
    EXPECT_EQ(e.content.seenThemeChange, themeChangeCount);
    EXPECT_TRUE(e.themeButton.getButtonText().endsWith("MONO"));
}

TEST_F(EditorTest, SwitchingToVocalChainShowsTheVocalViewAndRemembersTheCubeMode)
{
    auto& e = open();
    setParameter("fxMode", 2);
    e.timerCallback();
    EXPECT_EQ(e.lastCubeMode, 2);
    EXPECT_FALSE(e.vocalMode);

    setParameter("fxMode", 7);
    e.timerCallback();
    EXPECT_TRUE(e.vocalMode);
    EXPECT_TRUE(e.vocalView->isVisible());
    // The casts give all elements one type, since a loop over a braced list cannot deduce a common
    // type from different pointers.
    for (const juce::Component* c :
         {(const juce::Component*)&e.cubeView, (const juce::Component*)&e.litMeters,
          (const juce::Component*)&e.modeBox, (const juce::Component*)&e.seqRow,
          (const juce::Component*)&e.runButton, (const juce::Component*)&e.mixButton})
        EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(e.presetBar->isVisible());
    EXPECT_TRUE(e.vocalsTab.getToggleState());
    // The vocal chain is not recorded as a cube mode, so the 2 chosen earlier survives the visit.
    EXPECT_EQ(e.lastCubeMode, 2);

    setParameter("fxMode", 5);
    e.timerCallback();
    EXPECT_FALSE(e.vocalMode);
    EXPECT_FALSE(e.vocalView->isVisible());
    EXPECT_TRUE(e.cubeView.isVisible());
    EXPECT_TRUE(e.seqRow.isVisible());
    EXPECT_TRUE(e.beatFxTab.getToggleState());
    EXPECT_EQ(e.lastCubeMode, 5);
}

TEST_F(EditorTest, OpeningInVocalChainShowsTheVocalViewAtOnce)
{
    setParameter("fxMode", 7);
    auto& e = open();
    EXPECT_TRUE(e.vocalMode);
    EXPECT_TRUE(e.vocalView->isVisible());
    EXPECT_FALSE(e.cubeView.isVisible());
    // No cube mode has been seen yet, so the starting value 0 remains.
    EXPECT_EQ(e.lastCubeMode, 0);
}

TEST_F(EditorTest, ARestoredStateSnapsTheCubeAndDropsItsOlderEvents)
{
    auto& e = open();
    // Queued before the serial rises, the shuffle produces events older than the restored state.
    // The view must not play them on top of a cube that it takes over whole.
    h.processor->pushCommand({ProcessorCommand::shuffle, 0, 1, 1, 0, 0});
    h.processor->setPresetName("Night Drive");
    // Raising the serial tells the editor that a state was loaded, without loading one.
    test::ProcessorProbe::stateSerial(*h.processor).fetch_add(1);
    e.timerCallback();

    const auto s = snapshot();
    EXPECT_EQ(e.seenStateSerial, h.processor->getStateSerial());
    EXPECT_EQ(e.cubeView.getCube(), s.cube);
    EXPECT_EQ(e.cubeView.getMoveCount(), s.moveCount);
    EXPECT_FALSE(e.cubeView.isTwisting());
    EXPECT_TRUE(e.cubeView.getPendingTwists().empty());
    EXPECT_EQ(e.presetBar->nameButton.getButtonText(), "NIGHT DRIVE");
}

TEST_F(EditorTest, AnAppliedPresetReplaysTheHistoryChange)
{
    auto& e = open();
    const std::vector<Twist> after{moveIndexToTwist(0), moveIndexToTwist(4)};
    // With an animation pending, the tick that sees the new serial replays the moves instead of
    // jumping to the result as in the test above. The change runs from an empty history to these
    // two moves: one starts turning and the other waits in the queue.
    h.processor->setLoadAnimation({}, after);
    test::ProcessorProbe::stateSerial(*h.processor).fetch_add(1);
    e.timerCallback();

    EXPECT_FALSE(h.processor->isLoadAnimationPending());
    EXPECT_TRUE(e.cubeView.isTwisting());
    EXPECT_FALSE(e.cubeView.getPendingTwists().empty());

    finishAnimation(e);
    CubeState expected;
    for (const auto& t : after)
        expected.twist(t);
    EXPECT_EQ(e.cubeView.getCube(), expected);
}

TEST_F(EditorTest, PresetsReplayAndRestoredStatesJump)
{
    auto& e = open();
    PresetData preset;
    preset.name = "Night Drive";
    preset.moves = "0 4 9";
    h.processor->applyPreset(preset);
    e.timerCallback();
    EXPECT_FALSE(h.processor->isLoadAnimationPending());
    EXPECT_TRUE(e.cubeView.isTwisting());
    EXPECT_EQ(e.presetBar->nameButton.getButtonText(), "NIGHT DRIVE");
    finishAnimation(e);
    EXPECT_EQ(e.cubeView.getCube(), snapshot().cube);

    juce::MemoryBlock state;
    h.processor->getStateInformation(state);
    e.solveButton.onClick();
    e.timerCallback();
    finishAnimation(e);
    // The cube has to be solved at this point, or the last comparison could pass without the state
    // having been restored.
    ASSERT_EQ(e.cubeView.getCube(), CubeState());

    // Restoring a state leaves no replay behind, unlike applyPreset above, so a single tick shows
    // the final cube with no twist running.
    h.processor->setStateInformation(state.getData(), (int)state.getSize());
    e.timerCallback();
    EXPECT_FALSE(e.cubeView.isTwisting());
    EXPECT_EQ(e.cubeView.getCube(), snapshot().cube);
    EXPECT_NE(e.cubeView.getCube(), CubeState());
}

TEST_F(EditorTest, KeyBoxAndSequencerRowFollowTheProcessor)
{
    auto& e = open();
    EXPECT_EQ(e.keyBox.shownKey, -1);
    EXPECT_EQ(e.keyBox.shownTranspose, 0);
    setParameter("transpose", 5);
    e.timerCallback();
    EXPECT_EQ(e.keyBox.shownTranspose, 5);

    EXPECT_EQ(e.shownSeqStep, -1);
    // No audio runs to advance the sequencer, so the step is set directly.
    test::ProcessorProbe::currentStep(*h.processor) = 3;
    e.timerCallback();
    EXPECT_EQ(e.shownSeqStep, 3);
}

TEST_F(EditorTest, MetersTakeTheSnapshotsConfigurationsEveryTick)
{
    auto& e = open();
    e.shuffleButton.onClick();
    e.timerCallback();
    const auto s = snapshot();
    for (int i = 0; i < numCubeFxEffects; ++i)
    {
        EXPECT_EQ(e.litMeters.cubeFxConfig.slots[i].on, s.cubeFxConfig.slots[i].on);
        EXPECT_EQ(e.litMeters.cubeFxConfig.slots[i].amount, s.cubeFxConfig.slots[i].amount);
    }
    EXPECT_FALSE(e.litMeters.moreFx);
    // Mode 8 switches the meters to the second set of effects, whose configuration must then come
    // from the snapshot as well.
    setParameter("fxMode", 8);
    e.timerCallback();
    EXPECT_TRUE(e.litMeters.moreFx);
    EXPECT_EQ(e.litMeters.moreFxConfig.lead, snapshot().moreFxConfig.lead);
    EXPECT_EQ(e.litMeters.seenThemeChangeCount, themeChangeCount);
}

TEST_F(EditorTest, AModeIsRecordedAfterDifferingAtTwoChecksInARow)
{
    auto& e = open();
    untilNextSecond(); // the first check takes the mode in force and records nothing
    EXPECT_EQ(e.lastReportedMode, 0);

    setParameter("fxMode", 3);
    untilNextSecond();
    // The first check to see mode 3 only notes it; the next one finds it still in force and
    // records it.
    EXPECT_FALSE(events().contains("mode:VOCAL TEXTURE"));
    untilNextSecond();
    EXPECT_TRUE(events().contains("mode:VOCAL TEXTURE"));

    // A change undone before its second check records nothing.
    setParameter("fxMode", 1);
    // Mode 1 is seen by this check alone. The following ones find mode 3 again, which is already
    // the recorded mode, so neither CHAOS nor a second VOCAL TEXTURE is added.
    untilNextSecond();
    setParameter("fxMode", 3);
    untilNextSecond();
    untilNextSecond();
    EXPECT_FALSE(events().contains("mode:CHAOS"));
    // First and last position agree only when the text occurs once; that it occurs at all was
    // checked above.
    EXPECT_EQ(events().joinIntoString(",").indexOf("mode:"),
              events().joinIntoString(",").lastIndexOf("mode:"));
}

TEST_F(EditorTest, ConsentBarAppearsWithinASecondWhileConsentIsUndecided)
{
    auto& e = open();
    EXPECT_EQ(e.consentBar, nullptr);
    untilNextSecond();
    ASSERT_NE(e.consentBar, nullptr);
    EXPECT_EQ(e.consentBar->getParentComponent(), &e.content);
    EXPECT_EQ(e.consentBar->getBounds(), juce::Rectangle<int>(130, 792, 820, 54));

    e.consentBar->sure.onClick();
    EXPECT_NE(e.consentBar, nullptr); // removed on a later turn of the message loop
    EXPECT_EQ(usage::consent(), 1);
    pumpMessagesUntil([&] { return e.consentBar == nullptr; }, 1000);
    EXPECT_EQ(e.consentBar, nullptr);
    untilNextSecond();
    EXPECT_EQ(e.consentBar, nullptr);
}

TEST_F(EditorTest, ConsentBarWaitsForTheTourAndTheVideoPanel)
{
    // Each overlay is tried alone, then none is open and the bar may come.
    auto& e = open();
    e.startTour(true);
    untilNextSecond();
    EXPECT_EQ(e.consentBar, nullptr);
    e.startTour(false);
    e.toggleVideoPanel(true);
    untilNextSecond();
    EXPECT_EQ(e.consentBar, nullptr);
    e.toggleVideoPanel(false);
    untilNextSecond();
    EXPECT_NE(e.consentBar, nullptr);

    // A stored 0 counts as an answer just as a 1 does, so the bar removed here is not put up
    // again.
    settings::set("usage_ok", "0");
    usage::releaseState();
    e.consentBar.reset();
    untilNextSecond();
    EXPECT_EQ(e.consentBar, nullptr);
}

news::Item releaseItem(const char* version)
{
    news::Item item;
    item.latestVersion = version;
    item.latestTitle = "New";
    return item;
}

// The feed answers once per editor; until it reaches the network it answers at construction with the
// empty item, so a test that delivers an item of its own starts from the state before that answer.
void deliverNews(QuorvaneEditor& e, const news::Item& item)
{
    // Both fields are reset before the call, because newsArrived settles the matter at once when
    // no card is due.
    e.updateSettled = false;
    e.updateItem = {};
    e.newsArrived(item);
}

TEST_F(EditorTest, UpdateCardIsShownOnceAfterTheTourAndBeforeTheConsentBar)
{
    auto& e = open();
    deliverNews(e, releaseItem("0.8.0"));
    // A due card is only noted on arrival. The next check shows it and settles the matter, which
    // keeps the card from being shown a second time.
    EXPECT_FALSE(e.updateSettled);
    untilNextSecond();
    ASSERT_NE(e.updateNotice, nullptr);
    EXPECT_TRUE(e.updateSettled);
    EXPECT_EQ(e.updateNotice->getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_EQ(e.updateNotice->item.latestVersion, "0.8.0");
    EXPECT_TRUE(events().contains("update_card:0.8.0"));
    EXPECT_EQ(e.consentBar, nullptr);

    e.updateNotice->onClose();
    pumpMessagesUntil([&] { return e.updateNotice == nullptr; }, 1000);
    EXPECT_EQ(e.updateNotice, nullptr);
    // Another check passes without a new card, and the consent bar, held back until now, takes its
    // turn.
    untilNextSecond();
    EXPECT_EQ(e.updateNotice, nullptr);
    EXPECT_NE(e.consentBar, nullptr);
}

TEST_F(EditorTest, UpdateCardNeedsAFinishedTour)
{
    settings::settingsFile().deleteFile();
    auto& e = open();
    deliverNews(e, releaseItem("0.8.0"));
    untilNextSecond();
    untilNextSecond();
    EXPECT_EQ(e.updateNotice, nullptr);
    // The card is put off, not dropped: the matter stays open until the tour has been done.
    EXPECT_FALSE(e.updateSettled);
    editor.reset();
    pumpMessagesFor(650); // the tour's start, due 600 ms after opening, finds the editor gone
}

TEST_F(EditorTest, NewsDecidesWhetherTheUpdateCardIsDue)
{
    const auto now = juce::Time::currentTimeMillis() / 1000;
    // The snooze reads version@seconds. It holds back only the version it names, and only for
    // three days, 259200 seconds: put off 259190 seconds ago the card is still held back, at
    // 259300 it is due. A time that is not a number holds nothing back.
    const struct
    {
        const char* version;
        juce::String snooze; // "update_later"
        bool due;
    } cases[] = {
        {"0.7.256", "", false},
        {"", "", false},
        {"0.8.0", "", true},
        {"0.8.0", "0.8.0@" + juce::String(now - 100), false},
        {"0.8.0", "0.8.0@" + juce::String(now - 259190), false}, // a few seconds short of three days
        {"0.8.0", "0.8.0@" + juce::String(now - 259300), true},
        {"0.8.0", "0.7.300@" + juce::String(now - 100), true},
        {"0.8.0", "0.8.0@soon", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.version) + " " + c.snooze);
        settings::set("update_later", c.snooze);
        auto& e = open();
        deliverNews(e, releaseItem(c.version));
        EXPECT_EQ(e.updateItem.latestVersion.isNotEmpty(), c.due);
        EXPECT_EQ(e.updateSettled, !c.due);
        editor.reset();
    }
}

} // namespace
} // namespace quorvane::test

/*
 * Drives the page from outside, by audio blocks, the play head, the mouse and the chain text, and
 * then watches what its timer makes of it. Audio moves only in play and the timer only while
 * messages are pumped, so between the two a test can read the engine and the view without either
 * changing. Ticks may come late, so the tests wait for a condition and check the values reached or
 * their order, not how many ticks ran.
 */
#include "VocalViewFixture.h"

#include "support/ProcessorProbe.h"

#include <algorithm>
#include <cmath>
#include <functional>

// What the vocal page's 33 ms timer does between the user's actions: it sends or follows the vocal
// chain, follows the tuned pitch, freezes the lines when the host stops, keeps the meter's readings,
// captures notes and follows the play position in EDIT.
namespace quorvane::test
{
namespace
{

// An exact comparison with no tolerance. The sizes are compared first because the loops run over
// the first image's bounds and read the second at the same places.
bool sameImage(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// Only the end is held to the signal's length, so the start must lie inside it. Slices that share
// a time share the rounded sample too: one ending at 1.8 s and the next starting there meet at
// sample 86400, with nothing lost or played twice.
std::vector<float> slice(const std::vector<float>& v, double rate, double from, double to)
{
    const auto a = (size_t)std::lround(from * rate), b = std::min(v.size(), (size_t)std::lround(to * rate));
    return {v.begin() + (long)a, v.begin() + (long)b};
}

// Lets the view's timer run until the condition holds (a loaded machine may run it late).
bool waitFor(const std::function<bool()>& condition)
{
    return pumpMessagesUntil(condition, 3000);
}

// With this tuning the tests expect the tuned pitch within 0.05 of a steadily sung note, so they
// can reckon with the sung numbers.
constexpr const char* plainTuning = "tune=1;speed=0;human=0;flex=0;vib=0;amount=1;trans=30;key=-1;auto=0";

TEST_F(VocalViewWindowTest, ThePitchViewCentreFollowsTheTunedPitch)
{
    auto& v = open();
    setChain(plainTuning);
    // The upper median of the engine's newest 400 tuned pitches.
    const auto tunedMedian = [&]
    {
        const auto& tuner = ProcessorProbe::voxEngine(*h.processor).getTuner();
        // The tuner counts every point it writes and keeps them in a ring of 1024, so with a count
        // of 1030 the newest is at 1029 % 1024 = 5. Reading at most 400, and no more than were
        // written, stays clear of wrapped or unwritten places. Values of 0 or less are left out.
        const uint32_t n = tuner.liveCount.load();
        std::vector<float> kept;
        for (uint32_t i = 0; i < std::min<uint32_t>(n, 400); ++i)
            if (const float p = tuner.liveTuned[(n - 1 - i) % 1024].load(); p > 0.0f)
                kept.push_back(p);
        std::nth_element(kept.begin(), kept.begin() + (long)(kept.size() / 2), kept.end());
        // Needs at least one pitch kept, so it is called only after a sung stretch.
        return kept[kept.size() / 2];
    };
    SungVoice voice;
    // A blip gives too few pitch points to move the centre.
    voice.notes = {{0.0, 0.05, 80.0}};
    play(voice.render(rate, 0.5));
    tick();
    EXPECT_EQ(v.getPitchCentre(), 64.0f);

    // More than 12 semitones away: the centre jumps there.
    voice.notes = {{0.0, 1.5, 80.0}};
    play(voice.render(rate, 1.6));
    ASSERT_TRUE(waitFor([&] { return v.getPitchCentre() != 64.0f; }));
    const float jumped = v.getPitchCentre();
    // Exact equality works because no audio has played since the centre moved, so the engine's
    // median is still the one the view saw.
    EXPECT_EQ(jumped, tunedMedian());
    EXPECT_NEAR(jumped, 80.0f, 0.05f);

    // Three semitones: 6 % of the way a tick.
    voice.notes = {{0.0, 1.5, 83.0}};
    play(voice.render(rate, 1.6));
    const float target = tunedMedian();
    ASSERT_NEAR(target, 83.0f, 0.05f);
    ASSERT_TRUE(waitFor([&] { return v.getPitchCentre() != jumped; }));
    const float moved = v.getPitchCentre();
    ASSERT_GT(moved, jumped);
    // Each tick leaves 94 % of the distance, so after n ticks the remaining share is 0.94 to the
    // power n, and the logarithms give n back. One tick from 80 towards 83 moves 0.18 and leaves
    // 2.82 of 3, which is 1 tick. A late check may see several, hence the test for a whole number.
    const double ticks = std::log((target - moved) / (target - jumped)) / std::log(0.94);
    EXPECT_GE(ticks, 0.99);
    EXPECT_NEAR(ticks, std::round(ticks), 0.01) << "moved " << moved;
}

TEST_F(VocalViewWindowTest, AnEditMadeJustBeforeAPresetArrivesReplacesThePresetsChain)
{
    auto& v = open();
    setChain("tune=1;c1=-20:3:10:120:3");
    const auto centre = centreOf(*v.getStageKnob(0));
    mouse->drag(centre, {centre.translated(0, -30)});
    const auto edited = v.getVoxString();
    ASSERT_NE(edited, sent()); // waits for the tick

    PresetData preset;
    preset.name = "from the bar";
    preset.category = "X";
    preset.fxMode = 7;
    preset.moves = "0";
    preset.vox = "tune=1;key=4";
    h.processor->applyPreset(preset);
    // The preset reaches the processor at once, while the view still holds its unsent edit. The
    // next tick sends the view's whole chain, so the preset's key=4 goes too and doesn't merge
    // with the edit.
    EXPECT_EQ(sent(), "tune=1;key=4");
    EXPECT_TRUE(waitFor([&] { return sent() == edited; }));
    // A further tick shows that the result is settled and the view doesn't swing back to the
    // preset.
    tick();
    EXPECT_EQ(sent(), edited);
    EXPECT_EQ(v.getVoxString(), edited);
}

TEST_F(VocalViewWindowTest, AKnobDropsOnlyItsOwnStagesSavedSettings)
{
    auto& v = open();
    struct Case
    {
        int stage;
        const char* saved;
        int knob;
        bool kept;
    };
    // Knob 4 and knob 13 are the ones that leave the saved settings alone; the others drop the
    // entry of the stage they belong to.
    for (const Case& c : {Case{1, "sat", 4, true}, Case{3, "reverb", 13, true}, Case{3, "reverb", 11, false},
                          Case{3, "reverb", 12, false}, Case{3, "reverb", 14, false},
                          Case{0, "comp", 0, false}, Case{2, "delay", 7, false}})
    {
        SCOPED_TRACE(c.knob);
        setChain("tune=1;c1=-20:3:10:120:3;c2=4;gritmix=0.3;exc=0.5;pp=0.5:0.35:0.25:0.6;"
                 "plate=2:0.3:300:5000");
        // Also checks the pass before: a case that kept its entry leaves one behind, and taking up
        // a chain from outside has to clear it.
        ASSERT_TRUE(v.getSavedStages().empty());
        // The click lands 70 pixels from the stage's left edge and 20 below its top, in its
        // heading, and puts the stage's settings among the saved ones.
        click(v.stageAreas[c.stage].withHeight(40).withTrimmedLeft(40).withWidth(60));
        tick();
        ASSERT_EQ(v.getSavedStages().count(c.saved), 1u);
        const auto centre = centreOf(*v.getStageKnob(c.knob));
        mouse->drag(centre, {centre.translated(0, -20), centre.translated(0, -40)});
        tick();
        EXPECT_EQ(v.getSavedStages().count(c.saved), c.kept ? 1u : 0u);
    }
}

TEST_F(VocalViewWindowTest, PitchLinesFreezeOnceAndMoveAgainWhenTheHostPlays)
{
    auto& v = open();
    // Sung at the view's first centre, so the rows stay where they are.
    setChain(plainTuning);
    SungVoice voice;
    voice.notes = {{0.0, 1.0, 64.0}};
    h.playHead.playing = true;
    play(voice.render(rate, 1.5));
    tick();
    h.playHead.playing = false;
    // The stop reaches the processor with these blocks, and the view freezes its lines at a later
    // tick, so the picture is taken only after the wait.
    play(std::vector<float>(2048, 0.0f));
    ASSERT_TRUE(waitFor([&] { return v.isPitchFrozen(); }));
    const auto frozen = v.createComponentSnapshot(v.pitchArea);

    // Singing on while stopped changes the engine's lines, not the frozen ones.
    SungVoice later;
    later.notes = {{0.0, 0.6, 64.0}};
    play(later.render(rate, 1.0));
    tick();
    EXPECT_TRUE(sameImage(frozen, v.createComponentSnapshot(v.pitchArea)));

    h.playHead.playing = true;
    play(later.render(rate, 1.0));
    ASSERT_TRUE(waitFor([&] { return !v.isPitchFrozen(); }));
    tick();
    EXPECT_FALSE(sameImage(frozen, v.createComponentSnapshot(v.pitchArea)));
}

TEST_F(VocalViewWindowTest, TheEditWindowFollowsThePlayPositionButNotRightAfterTheUserMovedIt)
{
    auto& v = open();
    h.processor->setVoxNotes({{0.0, 1.0, 60.0f, 0.0f}});
    click(v.editButton);
    const double frozenAt = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE(h.processor->isVoxEditModeOnMessageThread());
    ASSERT_EQ(v.getViewStart(), 0.0);
    // Returns the position the processor holds after the block. The expectations use that and not
    // the beat passed in, as the two need not be equal.
    const auto playAt = [&](double beat)
    {
        h.playHead.playing = true;
        h.playHead.ppq = beat;
        play(std::vector<float>(512, 0.0f));
        return h.processor->getHostPosition();
    };

    // Not within 3 s of the freeze.
    double pos = playAt(20.0);
    pumpMessagesFor(1000);
    EXPECT_EQ(v.getViewStart(), 0.0);
    ASSERT_TRUE(pumpMessagesUntil([&] { return v.getViewStart() != 0.0; }, 4000));
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - frozenAt, 3000.0);
    EXPECT_DOUBLE_EQ(v.getViewStart(), pos - 0.8);

    // Inside 90 % of the window it stays; beyond it, or before it, it jumps to put the position at 10 %.
    const double start = v.getViewStart();
    // The window is 8 beats long, so 10 % is 0.8 and 90 % is 7.2: a position 7.1 beats in leaves
    // it alone and one 7.3 beats in moves it.
    playAt(start + 7.1);
    tick();
    EXPECT_DOUBLE_EQ(v.getViewStart(), start);
    pos = playAt(start + 7.3);
    EXPECT_TRUE(waitFor([&] { return v.getViewStart() == pos - 0.8; }));
    pos = playAt(10.0);
    EXPECT_TRUE(waitFor([&] { return v.getViewStart() == pos - 0.8; }));

    // A pan holds it for 3 s, and so does a held button however long.
    const auto layout = v.pitchLayout();
    const auto inPlot = at(juce::Point<float>(layout.plotLeft + 0.5f * layout.plotWidth,
                                              layout.plotTop + 0.5f * layout.plotHeight));
    mouse->wheel(inPlot, -2.0f, 0, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    const double panned = v.getViewStart();
    ASSERT_NE(panned, pos - 0.8);
    playAt(40.0);
    pumpMessagesFor(1000);
    EXPECT_DOUBLE_EQ(v.getViewStart(), panned);
    // The button goes down about 1 s after the pan and stays down for 3 s, so by the end the pan's
    // own hold has run out and only the button still keeps the window in place.
    mouse->press(inPlot);
    pumpMessagesFor(3000);
    EXPECT_DOUBLE_EQ(v.getViewStart(), panned);
    mouse->release(inPlot);
    EXPECT_TRUE(waitFor([&] { return v.getViewStart() == h.processor->getHostPosition() - 0.8; }));
}

TEST_F(VocalViewWindowTest, TheMeterShowsItsReadingsOldestFirstAcrossTheWrap)
{
    auto& v = open();
    const auto T = v.stageTypeAreas[0];
    const float ix = (float)T.getX() + 10.0f, iy = (float)T.getY() + 8.0f, iw = (float)T.getWidth() - 20.0f,
                ih = (float)T.getHeight() - 16.0f;
    const float b = iw / 48.0f;
    const auto bar = themeColour(0);
    // Adds up the differences of the three colour channels and allows less than 40, so a slightly
    // blended pixel still counts as the bar's colour.
    const auto near = [](juce::Colour a, juce::Colour c)
    {
        return std::abs(a.getRed() - c.getRed()) + std::abs(a.getGreen() - c.getGreen()) +
                   std::abs(a.getBlue() - c.getBlue()) <
               40;
    };
    // Each bar full (-18 dB) or a stub (0 dB); the number of full bars from the left, -1 for a mix.
    const auto fullFromLeft = [&]
    {
        const auto image = v.createComponentSnapshot(v.getLocalBounds());
        int full = 0;
        bool stubSeen = false;
        for (int j = 0; j < 48; ++j)
        {
            // The middle of bar j, at ix + (j + 0.5) * b once the 1 added and the 1 taken off
            // cancel.
            const int x = (int)(ix + 1.0f + (float)j * b + b / 2.0f - 1.0f);
            // One probe near the bottom and one near the top: a full bar has the bar's colour at
            // both, a stub at neither. A bar of some other height makes the two flags equal and
            // gives -1, and so does a full bar to the right of a stub, which would mean readings
            // out of order.
            const bool isFull = near(image.getPixelAt(x, (int)(iy + ih - 16.0f - 2.0f)), bar);
            const bool isStub = !near(image.getPixelAt(x, (int)(iy + 4.0f)), bar);
            if (isFull == isStub || (isFull && stubSeen))
                return -1;
            stubSeen = stubSeen || isStub;
            full += isFull;
        }
        return full;
    };
    ProcessorProbe::gainReduction(*h.processor).store(-18.0f);
    ASSERT_TRUE(pumpMessagesUntil([&] { return fullFromLeft() == 48; }, 6000));
    ProcessorProbe::gainReduction(*h.processor).store(0.0f);
    int last = 48, steps = 0;
    const double until = juce::Time::getMillisecondCounterHiRes() + 8000.0;
    while (last > 0 && juce::Time::getMillisecondCounterHiRes() < until)
    {
        pumpMessagesFor(50);
        ++steps;
        // New readings of 0 dB come in from the right and push the full bars out at the left, so
        // the count may only fall. Taking more than 10 steps shows that they leave gradually and
        // not all at once.
        const int full = fullFromLeft();
        ASSERT_GE(full, 0) << "after " << steps << " steps";
        EXPECT_LE(full, last);
        last = full;
    }
    EXPECT_EQ(last, 0);
    EXPECT_GT(steps, 10);
}

TEST_F(VocalViewWindowTest, AnEditLeftWhileHiddenIsSentWhenShownAgainOrWhenTheEditorCloses)
{
    auto& v = open();
    setChain("tune=1;c1=-20:3:10:120:3");
    const auto before = sent();
    const auto knob = centreOf(*v.getStageKnob(0));
    mouse->drag(knob, {knob.translated(0, -30)});
    const auto edited = v.getVoxString();
    mouse->click(centreOf(editor->beatFxTab)); // before the view's tick
    ASSERT_FALSE(v.isVisible());
    // Long enough for several ticks of a 33 ms timer, so an unchanged chain shows that the hidden
    // view doesn't send its edit.
    pumpMessagesFor(200);
    EXPECT_EQ(sent(), before);
    mouse->click(centreOf(editor->vocalsTab));
    ASSERT_TRUE(v.isVisible());
    EXPECT_TRUE(waitFor([&] { return sent() == edited; }));

    mouse->drag(knob, {knob.translated(0, -30)});
    const auto again = v.getVoxString();
    ASSERT_NE(again, edited);
    mouse->click(centreOf(editor->beatFxTab));
    pumpMessagesFor(200);
    EXPECT_EQ(sent(), edited);
    // Closing the editor has to hand over the edit although the view is still hidden; the
    // processor belongs to the fixture and can be asked afterwards.
    editor.reset();
    EXPECT_EQ(sent(), again);
}

TEST_F(VocalViewWindowTest, CapturesWhilePlayingInEditAddNotesAndKeepTheEdits)
{
    auto& v = open();
    setChain(plainTuning);
    SungVoice voice;
    voice.notes = {{0.2, 1.4, 64.0}, {2.2, 3.4, 67.0}};
    const auto sung = voice.render(rate, 4.0);
    h.playHead.playing = true;
    h.playHead.ppq = 0.0;
    // Stops at 1.8 s, between the end of the first note at 1.4 s and the start of the second at
    // 2.2 s, so the click on EDIT finds exactly one note.
    play(slice(sung, rate, 0.0, 1.8));
    click(v.editButton);
    auto notes = h.processor->getVoxNotes();
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_NEAR(notes[0].note, 64.0f, 0.3f);
    const auto layout = v.pitchLayout();
    const juce::Point<float> on(layout.xOf(0.5 * (notes[0].start + notes[0].end)), layout.yOf(notes[0].note));
    // Drags from the middle of the note two rows up. A row is one semitone, so the edit becomes 2.
    mouse->drag(at(on), {at(on.translated(0, -2 * layout.rowHeight))});
    ASSERT_FLOAT_EQ(h.processor->getVoxNotes()[0].edit, 2.0f);

    // The host plays on: no click, yet the second note arrives.
    for (double t = 1.8; t < 4.0; t += 0.1)
    {
        play(slice(sung, rate, t, t + 0.1));
        // Each 0.1 s of audio is followed by time for the timer, which is what captures the new
        // note here.
        pumpMessagesFor(60);
    }
    EXPECT_TRUE(waitFor([&] { return h.processor->getVoxNotes().size() == 2; }));
    notes = h.processor->getVoxNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NEAR(notes[0].note, 64.0f, 0.3f);
    // The first note is captured again along with the second, and its edit of 2 has to survive
    // that.
    EXPECT_FLOAT_EQ(notes[0].edit, 2.0f);
    EXPECT_NEAR(notes[1].note, 67.0f, 0.3f);
    EXPECT_FLOAT_EQ(notes[1].edit, 0.0f);
}

} // namespace
} // namespace quorvane::test

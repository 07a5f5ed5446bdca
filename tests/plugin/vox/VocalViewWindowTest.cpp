/*
 * Drives the vocal view through simulated mouse gestures and checks the outcome in the chain
 * string, the processor's state, the rendered audio or the painted pixels. Most tests open a view,
 * load a known chain with setChain, act on areas or knobs the view exposes, call tick(), and then
 * read the string back with sent() or sentValue(). Host parameters and edit-mode flags are read
 * straight after the gesture. Tests of notes, key detection and freezing also feed sung or silent
 * audio through play() and steer the play head by hand. Pop-outs open and close through the
 * message loop, so their tests pump messages until the expected state appears.
 */
#include "VocalViewFixture.h"

#include "support/ProcessorProbe.h"

namespace quorvane::test
{
namespace
{

// The items of a vocal-chain string other than key, in order.
juce::StringArray itemsWithout(const juce::String& text, const juce::String& key)
{
    juce::StringArray out;
    // The key is compared up to the equals sign, so "c1" cannot match a longer key that merely
    // starts with it. Without "c1", "tune=1;c1=-22:3;c2=4" gives {"tune=1", "c2=4"}. Since order
    // is kept, comparing two results also catches items that were moved.
    for (const auto& item : juce::StringArray::fromTokens(text, ";", ""))
        if (item.isNotEmpty() && item.upToFirstOccurrenceOf("=", false, false) != key)
            out.add(item);
    return out;
}

// Counts the change callbacks of one parameter. With index at -1 no real parameter matches, so
// index has to be set before the changes that should be counted.
struct CountingListener : juce::AudioProcessorListener
{
    int index = -1, changes = 0;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float) override
    {
        changes += i == index;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
};

TEST_F(VocalViewWindowTest, DraggingAStageKnobRewritesOnlyItsKeyAndTheEngineFollows)
{
    auto& v = open();
    // One row per drag: the knob's index and the chain key it must write. Knobs 11 and 14 share
    // "room", because one key can hold several colon-separated fields.
    struct Case
    {
        int knob;
        const char* key;
    };
    // The default chain shows the ping-pong delay and the room.
    for (const Case& c : {Case{0, "c1"}, Case{4, "drive"}, Case{5, "gritmix"}, Case{6, "exc"}, Case{7, "pp"},
                          Case{11, "room"}, Case{14, "room"}})
    {
        SCOPED_TRACE(c.key);
        // Read again in each round, since the drags of earlier rows stay in the chain and would
        // otherwise look like stray changes.
        const auto before = sent();
        auto* knob = v.getStageKnob(c.knob);
        const auto centre = centreOf(*knob);
        mouse->drag(centre, {centre.translated(0, -10), centre.translated(0, -60)});
        tick();
        const auto after = sent();
        EXPECT_NE(vox::getVoxValue(after, c.key), vox::getVoxValue(before, c.key));
        // The changed key is left out on both sides, so any other item that is altered, added,
        // lost or reordered fails here.
        EXPECT_EQ(itemsWithout(after, c.key), itemsWithout(before, c.key));
        juce::AudioBuffer<float> block(2, 512);
        // A new AudioBuffer has undefined contents, so it is cleared to send real silence through
        // the processor.
        block.clear();
        h.process(block);
        // The engine's parameters are turned back into text by the same formatter that names the
        // key, so the comparison is between strings and needs no tolerance. It comes after a
        // processed block because the check is that processing has taken up the sent chain.
        EXPECT_EQ(vox::formatVoxValue(ProcessorProbe::voxEngine(*h.processor).params, c.key),
                  vox::getVoxValue(after, c.key));
    }
}

TEST_F(VocalViewWindowTest, SwapChoosesWhichDelayAndReverbTheKnobsWrite)
{
    auto& v = open();
    ASSERT_FALSE(v.showsTapeDelay());
    ASSERT_TRUE(v.showsRoomReverb());
    EXPECT_FALSE(v.getStageKnob(12)->isEnabled()); // TONE belongs to the plate
    EXPECT_TRUE(v.getStageKnob(9)->isEnabled());   // DUCK belongs to the ping-pong
    // withWidth keeps the left edge, so the target is the leftmost 40 pixels of the type area.
    // Area 2 swaps the delay and area 3 the reverb.
    click(v.stageTypeAreas[2].withWidth(40));
    click(v.stageTypeAreas[3].withWidth(40));
    EXPECT_TRUE(v.showsTapeDelay());
    EXPECT_FALSE(v.showsRoomReverb());
    EXPECT_FALSE(v.getStageKnob(9)->isEnabled());
    EXPECT_TRUE(v.getStageKnob(12)->isEnabled());
    // After the swap the same kinds of knobs must write the other type's key: knob 14 wrote "room"
    // in the default chain and writes "plate" here.
    for (const auto& [knob, key] : {std::pair{10, "tape"}, std::pair{14, "plate"}})
    {
        const auto centre = centreOf(*v.getStageKnob(knob));
        mouse->drag(centre, {centre.translated(0, -40)});
        tick();
        EXPECT_TRUE(sentValue(key).isNotEmpty()) << key;
    }
    // Writing the tape delay must also have removed the ping-pong item, so the chain does not
    // carry both delays.
    EXPECT_TRUE(sentValue("pp").isEmpty());
}

TEST_F(VocalViewWindowTest, DoubleAndAltClickGiveTheDefaultAndARefreshNeverWrites)
{
    auto& v = open();
    // A value the string writer would shorten: a refresh that wrote would show up as "-22.12".
    setChain("tune=1;c1=-22.123456:5:10:120:3;c2=4");
    EXPECT_EQ(sent(), "tune=1;c1=-22.123456:5:10:120:3;c2=4");
    EXPECT_EQ(v.getVoxString(), sent());
    tick();
    EXPECT_EQ(sent(), "tune=1;c1=-22.123456:5:10:120:3;c2=4");

    // A double-click resets one field, not the whole item: the threshold goes from -22.123456 to
    // -20 while 5:10:120:3 stays as loaded.
    mouse->doubleClick(centreOf(*v.getStageKnob(0)));
    tick();
    EXPECT_EQ(sentValue("c1"), "-20:5:10:120:3");
    // Alt-click is the second way to the default. Knob 1 is the second field of the same item, so
    // 5 becomes 3 and the -20 from the previous step remains.
    mouse->click(centreOf(*v.getStageKnob(1)), juce::ModifierKeys(juce::ModifierKeys::altModifier));
    tick();
    EXPECT_EQ(sentValue("c1"), "-20:3:10:120:3");
}

TEST_F(VocalViewWindowTest, KnobTextsFollowTheirRows)
{
    auto& v = open();
    struct Case
    {
        int knob;
        double value;
        const char* text;
    };
    // The rows sit on the edges where the wording changes: 3599 and 3600 both round to 3.6k but
    // read "dark" and "warm", and 6500 is already "bright". Milliseconds have one decimal at 5 and
    // none at 10, and a whole ratio drops its decimal.
    for (const Case& c :
         {Case{1, 4, "4:1"}, Case{1, 3.5, "3.5:1"}, Case{1, 12, "12:1"}, Case{2, 5, "5.0 ms"},
          Case{2, 10, "10 ms"}, Case{3, 120, "120 ms"}, Case{12, 3599, "dark 3.6k"},
          Case{12, 3600, "warm 3.6k"}, Case{12, 6500, "bright 6.5k"}, Case{12, 12000, "bright 12k"},
          Case{7, 0, "1/16"}, Case{0, -20, "-20 dB"}, Case{4, 1.8, "1.8"}})
        EXPECT_EQ(v.getStageKnob(c.knob)->formatter(c.value), c.text) << c.knob << " " << c.value;
    // The space knob's text is not its raw value: 50 reads as 100%.
    EXPECT_EQ(v.getSpaceKnob().formatter(50), "100%");
    EXPECT_EQ(v.getOutKnob().formatter(-18), "-18.0 dB");
    // A room size of 0 shows 0.4 s.
    setChain("tune=1;room=0:0.2");
    EXPECT_EQ(v.getStageKnob(11)->formatter(v.getStageKnob(11)->getValue()), "0.4 s");
}

// Drags each output knob down 60 pixels in two moves and expects a lower parameter value, so each
// parameter has to start above its minimum. These knobs act on host parameters, not on the chain
// string.
TEST_F(VocalViewWindowTest, OutputKnobsMoveTheirParameters)
{
    auto& v = open();
    for (auto [knob, id] : {std::pair{&v.getSpaceKnob(), "intensity"}, std::pair{&v.getMixKnob(), "mix"},
                            std::pair{&v.getOutKnob(), "out"}})
    {
        const float before = h.get(id);
        const auto centre = centreOf(*knob);
        mouse->drag(centre, {centre.translated(0, 30), centre.translated(0, 60)});
        EXPECT_LT(h.get(id), before) << id;
    }
}

TEST_F(VocalViewWindowTest, LiveTuneBarsAndButtons)
{
    auto& v = open();
    setChain("tune=1;speed=40;human=0.2");
    const auto speed = v.speedSlider.toFloat();
    struct Case
    {
        juce::Point<float> point;
        const char* key;
        const char* value;
    };
    // The speed bar runs backwards: its left end means 100 and its right end 0. Clicks 5 pixels
    // beyond either end still count and give the end value. The third row aims 11 pixels above the
    // bar's top edge at its middle and expects 0, not a value from the middle of the range.
    for (const Case& c : {Case{{speed.getX() - 5, speed.getCentreY()}, "speed", "100"},
                          Case{{speed.getRight() + 5, speed.getCentreY()}, "speed", "0"},
                          Case{{speed.getCentreX(), speed.getY() - 11}, "speed", "0"},
                          Case{v.humanizeSlider.toFloat().getCentre(), "human", "0.5"}})
    {
        mouse->click(at(c.point));
        tick();
        EXPECT_EQ(sentValue(c.key), c.value);
    }
    // TUNE toggles in LIVE; in EDIT the same place goes back to LIVE.
    click(v.tuneButton);
    tick();
    EXPECT_EQ(sentValue("tune"), "0");
    click(v.editButton);
    EXPECT_TRUE(h.processor->isVoxEditModeOnMessageThread());
    click(v.tuneButton);
    tick();
    EXPECT_FALSE(h.processor->isVoxEditModeOnMessageThread());
    EXPECT_EQ(sentValue("tune"), "0");
}

TEST_F(VocalViewWindowTest, AbDryTwiceNotifiesTheHostTwiceAndMixRackCallsItsHook)
{
    auto& v = open();
    CountingListener listener;
    auto* dry = h.processor->getParameterTree().getParameter("dry");
    // Set before the listener is added, so the first click is already counted.
    listener.index = dry->getParameterIndex();
    h.processor->addListener(&listener);
    const float first = dry->getValue();
    click(v.abDryButton);
    EXPECT_NE(dry->getValue(), first);
    click(v.abDryButton);
    EXPECT_EQ(dry->getValue(), first);
    // Two clicks must give exactly two notifications, so a click that notified twice, or one that
    // changed the value without telling the host, fails even though the value is back where it
    // began.
    EXPECT_EQ(listener.changes, 2);
    // The listener lives on this function's stack while the processor lives on, so it must be
    // removed before the test returns.
    h.processor->removeListener(&listener);

    int calls = 0;
    v.onMixRack = [&calls] { ++calls; };
    click(v.mixRackButton);
    EXPECT_EQ(calls, 1);
}

TEST_F(VocalViewWindowTest, StageTitlesSwitchStagesAndGiveBackTheirExactText)
{
    auto& v = open();
    setChain("tune=1;c1=-22:3:6:100:3;c2=4;slaps=120:0.3:0;gritmix=0.2");
    // The title is hit inside a strip 40 pixels high that starts 40 pixels from the stage's left
    // edge and is 60 wide.
    const auto title = [&](int c)
    { click(v.stageAreas[c].withHeight(40).withTrimmedLeft(40).withWidth(60)); };
    title(0);
    tick();
    // Switching the first stage off keeps its items but makes them neutral: the second field of c1
    // goes from 3 to 1, its last from 3 to 0, and c2 from 4 to 1. The other fields stay, and the
    // old texts are kept for the next click.
    EXPECT_EQ(sent(), "tune=1;c1=-22:1:6:100:0;c2=1;slaps=120:0.3:0;gritmix=0.2");
    title(0);
    tick();
    EXPECT_EQ(sent(), "tune=1;c1=-22:3:6:100:3;c2=4;slaps=120:0.3:0;gritmix=0.2");
    title(2);
    tick();
    // This stage is switched off by taking its whole item out of the chain.
    EXPECT_EQ(sent(), "tune=1;c1=-22:3:6:100:3;c2=4;gritmix=0.2");
    title(2);
    tick();
    // The saved item returns with its exact text but at the end of the chain, so the order differs
    // from the one loaded.
    EXPECT_EQ(sent(), "tune=1;c1=-22:3:6:100:3;c2=4;gritmix=0.2;slaps=120:0.3:0");
    // Nothing saved: the stage's default settings.
    title(3);
    tick();
    EXPECT_TRUE(sent().endsWith(";plate=2:0.3:300:5000"));
    // A preset set elsewhere drops what was saved.
    title(1);
    tick();
    // The stage must be saved at this point, or the empty map expected after setChain would prove
    // nothing.
    ASSERT_EQ(v.getSavedStages().count("sat"), 1u);
    setChain("tune=1;gritmix=0;exc=0");
    EXPECT_TRUE(v.getSavedStages().empty());
}

TEST_F(VocalViewWindowTest, KeyRowWritesKeyScaleAndAuto)
{
    auto& v = open();
    // Each row gives a starting chain, the engine version, the button as a pointer to a VocalView
    // member, and the exact chain expected after one click.
    struct Case
    {
        const char* chain;
        int engine;
        juce::Rectangle<int> VocalView::*button;
        const char* expect;
    };
    // A key of -1 means none is set. Choosing a scale then also sets key 0 and appends the scale
    // item if it is absent. Turning auto on clears a set key, as in the fourth row where 4 becomes
    // -1, while turning it off leaves the key alone.
    for (const Case& c :
         {Case{"tune=1;key=-1;auto=1", 2, &VocalView::minorButton, "tune=1;key=0;auto=1;scale=1"},
          Case{"tune=1;key=-1;auto=1", 2, &VocalView::majorButton, "tune=1;key=0;auto=1;scale=0"},
          Case{"tune=1;key=-1;auto=1", 2, &VocalView::autoKeyButton, "tune=1;key=-1;auto=0"},
          Case{"tune=1;key=4;auto=0", 2, &VocalView::autoKeyButton, "tune=1;key=-1;auto=1"},
          Case{"tune=1;key=-1;auto=0", 1, &VocalView::autoKeyButton, "tune=1;key=-1;auto=1"}})
    {
        // engineVersion hands back a reference, so this assignment changes the processor itself.
        // It comes before the chain is loaded and the button clicked, so both happen under the
        // row's version.
        test::ProcessorProbe::engineVersion(*h.processor) = c.engine;
        setChain(c.chain);
        click(v.*c.button);
        tick();
        EXPECT_EQ(sent(), c.expect) << c.chain << " at engine " << c.engine;
    }
    setChain("tune=1;key=-1;scale=1");
    // The chip's index is the key number that is written: chip 9 gives key=9.
    click(v.keyChips[9]);
    tick();
    EXPECT_EQ(sent(), "tune=1;key=9;scale=1");
    test::ProcessorProbe::engineVersion(*h.processor) = 2;
}

TEST_F(VocalViewWindowTest, DetectOnASungPhraseWritesItsKeyAndSilenceGivesNoVocal)
{
    auto& v = open();
    setChain("tune=1;key=-1;scale=0;auto=1");
    // The first click starts listening and the second ends it and judges what was heard. Nothing
    // is played in between, so there is no result to write and the chain must stay as it was.
    click(v.detectButton);
    click(v.detectButton);
    EXPECT_EQ(v.getKeyDetectResult(), "NO VOCAL");
    tick();
    EXPECT_EQ(sent(), "tune=1;key=-1;scale=0;auto=1");

    // Note lengths weighted like A minor.
    double t = 0.0;
    // The call fills t with the length of the phrase, which render() then uses. Note 57 is an A,
    // and 57 mod 12 = 9, which is the key number expected in the chain below.
    const auto voice = minorKeyVoice(57.0, 6.0, t);
    click(v.detectButton);
    EXPECT_EQ(v.getKeyDetectState(), 1);
    play(voice.render(rate, t));
    click(v.detectButton);
    EXPECT_EQ(v.getKeyDetectResult(), "A MIN");
    tick();
    EXPECT_EQ(sent(), "tune=1;key=9;scale=1;auto=1");
}

TEST_F(VocalViewWindowTest, PopOutsHaveTheirRowsSizesAndTitles)
{
    auto& v = open();
    struct Case
    {
        const char* chain;
        juce::Rectangle<int> VocalView::*button;
        int width, height, knobs;
    };
    // Bands whose first field is 0 add no knob, so the second row looks like a chain without an
    // eq. Twelve active bands still give 10 knobs: one fixed knob and nine bands. The widths fit
    // 82 pixels a knob, as in 5 x 82 = 410 and 4 x 82 = 328, with 300 for a single knob, and a
    // second row of knobs takes the height from 130 to 230.
    for (const Case& c : {Case{"tune=1", &VocalView::eqButton, 300, 130, 1},
                          Case{"tune=1;eq=0:80:0,0:120:0", &VocalView::eqButton, 300, 130, 1},
                          Case{"tune=1;eq=1:100:1,2:200:2,1:300:3,1:400:4,1:500:5,1:600:6,1:700:7,1:800:8,1:"
                               "900:9,1:1000:10,1:1100:11,"
                               "1:1200:12",
                               &VocalView::eqButton, 410, 230, 10},
                          Case{"tune=1", &VocalView::widthButton, 410, 130, 5},
                          Case{"tune=1", &VocalView::layersButton, 328, 130, 4}})
    {
        setChain(c.chain);
        click(v.*c.button);
        // The pop-out appears through the message loop, not inside the click, so it is awaited
        // before it is touched.
        ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
        auto* box = dynamic_cast<juce::CallOutBox*>(v.getOpenPopout());
        auto* panel = box->getChildComponent(0);
        EXPECT_EQ(panel->getWidth(), c.width);
        EXPECT_EQ(panel->getHeight(), c.height);
        EXPECT_EQ(panel->getNumChildComponents(), c.knobs);
        box->dismiss();
        // Waits until the box is really gone, or the next row could find the old panel still open
        // and measure that one.
        ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() == nullptr; }, 2000));
    }
    // The twelve-band curve: the second band is a shelf.
    setChain("tune=1;eq=1:100:1,2:2000:2");
    click(v.eqButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
    auto* panel = v.getOpenPopout()->getChildComponent(0);
    // Child 0 is the fixed knob, so the first band is child 1 and the second is child 2. A first
    // field of 2 marks a shelf, which shows in the label.
    EXPECT_EQ(dynamic_cast<VocalView::Knob*>(panel->getChildComponent(2))->label, "SHELF 2.0k");
    EXPECT_EQ(dynamic_cast<VocalView::Knob*>(panel->getChildComponent(1))->label, "100");
    // A turned band knob, then a double-click: the gain it had when the panel opened.
    auto* band = dynamic_cast<VocalView::Knob*>(panel->getChildComponent(1));
    const auto centre = centreOf(*band);
    mouse->drag(centre, {centre.translated(0, -50)});
    tick();
    EXPECT_NE(sentValue("eq"), "1:100:1,2:2000:2");
    mouse->doubleClick(centreOf(*band));
    tick();
    EXPECT_EQ(sentValue("eq"), "1:100:1,2:2000:2");
}

TEST_F(VocalViewWindowTest, LayerKnobsCreateSilentLayersAndWriteWholeSemitones)
{
    auto& v = open();
    setChain("tune=1");
    click(v.layersButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
    auto* panel = v.getOpenPopout()->getChildComponent(0);
    // Children 0 and 1 are the first layer's pitch and level, 2 and 3 the second layer's.
    auto* level2 = dynamic_cast<VocalView::Knob*>(panel->getChildComponent(3));
    const auto c2 = centreOf(*level2);
    mouse->drag(c2, {c2.translated(0, -40)});
    tick();
    // Turning up layer 2 has to create layer 1 as well, because layers are told apart by position.
    // Layer 1 gets pitch 12 at level 0 and layer 2 gets pitch -12. The dragged level is taken from
    // the view's own parameters, so the test does not depend on the drag's exact result.
    EXPECT_EQ(sentValue("layers"),
              "12:0,-12:" +
                  vox::formatVoxValue(v.getVoxParams(), "layers").fromLastOccurrenceOf(":", false, false));
    EXPECT_TRUE(sentValue("layers").startsWith("12:0,-12:"));
    auto* pitch2 = dynamic_cast<VocalView::Knob*>(panel->getChildComponent(2));
    const auto p2 = centreOf(*pitch2);
    // At 250 pixels for 48 semitones, 23 pixels are 4.416 semitones, so from -12 the knob would
    // stop near -7.584 and the chain should hold -8. The distance is chosen to land between two
    // semitones, where rounding shows.
    mouse->drag(p2, {p2.translated(0, -23)});
    tick();
    const float written = v.getVoxParams().layers[1].pitch;
    EXPECT_EQ(written, (float)juce::roundToInt(pitch2->getValue()));
    EXPECT_EQ(written, std::round(written));
}

TEST_F(VocalViewWindowTest, LayerPitchesAreWrittenAsTheNearestSemitoneWithHalvesToEven)
{
    auto& v = open();
    setChain("tune=1");
    click(v.layersButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
    pumpMessagesFor(50);
    auto* panel = v.getOpenPopout()->getChildComponent(0);
    auto* pitch = dynamic_cast<VocalView::Knob*>(panel->getChildComponent(0));
    auto* level = dynamic_cast<VocalView::Knob*>(panel->getChildComponent(1));
    // An audible layer 1, so its pitch is kept in the chain.
    const auto l = centreOf(*level);
    mouse->drag(l, {l.translated(0, -40)});
    const auto p = centreOf(*pitch);
    struct Case
    {
        float down;               // pixels dragged down from the default 12 (250 px span the 48 semitones)
        std::vector<float> turns; // then small wheel turns, to land exactly on a half
        double value;
        int written;
    };
    // Each pixel is 48 / 250 = 0.192 semitones. 23.9375 pixels give 12 - 4.596 = 7.404, written as
    // 7, and 23.4375 give exactly 7.5, which goes up to the even 8. 28.625 give 6.504, and the two
    // wheel turns bring that to exactly 6.5, which goes down to the even 6.
    for (const Case& c : {Case{23.9375f, {}, 7.404, 7}, Case{23.4375f, {}, 7.5, 8},
                          Case{28.625f, {-0.0005555555690079927f, 1.3452449224016227e-11f}, 6.5, 6}})
    {
        SCOPED_TRACE(c.value);
        // Puts the knob back on its default of 12, since the pixel counts in the table are
        // measured from there and the previous row left it elsewhere.
        mouse->click(p, juce::ModifierKeys(juce::ModifierKeys::altModifier));
        ASSERT_EQ(pitch->getValue(), 12.0);
        mouse->drag(p, {p.translated(0, c.down)});
        for (const float turn : c.turns)
            mouse->wheel(p, 0.0f, turn);
        // 7.404 has no exact binary form, so it is compared with a tolerance. The halves must
        // match exactly, because the smallest offset would decide the rounding and the tie would
        // go untested.
        if (c.written == 7)
        {
            ASSERT_NEAR(pitch->getValue(), c.value, 1.0e-6);
        }
        else
        {
            ASSERT_EQ(pitch->getValue(), c.value);
        }
        tick();
        EXPECT_EQ(v.getVoxParams().layers.at(0).pitch, (float)c.written);
        EXPECT_TRUE(sentValue("layers").startsWith(juce::String(c.written) + ":")) << sentValue("layers");
    }
}

TEST_F(VocalViewWindowTest, AnOpenPopOutGoesWithTheEditorAndTheNextEditorTakesItsFirstClick)
{
    auto& v = open();
    click(v.eqButton);
    ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
    ASSERT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    // Destroys the editor while its pop-out is still modal. From here v refers to a destroyed view
    // and must not be used.
    editor.reset();
    pumpMessagesFor(100);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    auto& next = open();
    // A modal component left behind would swallow this click, so the key reaching the chain shows
    // that input is free again.
    click(next.keyChips[5]);
    tick();
    EXPECT_EQ(sentValue("key"), "5");
}

TEST_F(VocalViewWindowTest, AViewThatGoesClosesItsPopOutWhileItsParentStays)
{
    // The editor drops its view before its content: the box must not stay modal in the content meanwhile.
    juce::Component window;
    window.setSize(1044, 772);
    auto view = std::make_unique<VocalView>(*h.processor);
    // The view fills the window from its origin, so coordinates inside the view can be passed to
    // the window's mouse unchanged.
    view->setBounds(window.getLocalBounds());
    window.addAndMakeVisible(*view);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    pumpMessagesUntil([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); }, 5000);
    WindowMouse windowMouse(window);
    windowMouse.click(view->eqButton.toFloat().getCentre());
    ASSERT_TRUE(pumpMessagesUntil([&] { return view->getOpenPopout() != nullptr; }, 2000));
    view.reset();
    pumpMessagesFor(100);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    // Neither the view nor its box may remain as a child of the window, which is still alive here.
    EXPECT_EQ(window.getNumChildComponents(), 0);
}

TEST_F(VocalViewWindowTest, PaintingShowsTheSetKeyTheMeterAndTheNowLine)
{
    auto& v = open();
    setChain("tune=1;key=2;scale=0;auto=0");
    // Colours count as equal when their red, green and blue differences add up to less than 40,
    // which leaves room for blending at edges.
    const auto near = [](juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
                   std::abs(a.getBlue() - b.getBlue()) <
               40;
    };
    struct Case
    {
        float db, level;
    };
    // The expected level is the reduction divided by 18 dB and held at 1: -9 dB gives 0.5, -18
    // gives 1, and -30 also gives 1.
    for (const Case& c : {Case{-9.0f, 0.5f}, Case{-18.0f, 1.0f}, Case{-30.0f, 1.0f}, Case{0.0f, 0.0f}})
    {
        ProcessorProbe::gainReduction(*h.processor).store(c.db);
        pumpMessagesFor(1800); // 48 ticks: the whole meter holds the reading
        const auto image = v.createComponentSnapshot(v.getLocalBounds());
        const auto T = v.stageTypeAreas[0];
        // Repeats the painter's geometry: the plot lies 10 pixels in from the sides and 8 from top
        // and bottom, and is split into 48 bars. A change to the drawn meter's margins or bar
        // count has to be made here too.
        const float ix = (float)T.getX() + 10.0f, iy = (float)T.getY() + 8.0f,
                    iw = (float)T.getWidth() - 20.0f, ih = (float)T.getHeight() - 16.0f;
        const float b = iw / 48.0f;
        // The middle of bar 40, counted from 0.
        const int x = (int)(ix + 1.0f + 40.0f * b + b / 2.0f - 1.0f);
        const float height = std::max((ih - 16.0f) * c.level, 1.5f);
        const auto bar = themeColour(0);
        SCOPED_TRACE(c.db);
        // Bars hang from the top, so a pixel 3 below the expected end must be free of the bar
        // colour. At full level this probe is left out.
        if (c.level < 1.0f)
        {
            EXPECT_FALSE(near(image.getPixelAt(x, (int)(iy + height + 3.0f)), bar));
        }
        // At level 0 the bar is just 1.5 pixels high, so a probe 2 pixels above its end would fall
        // outside the plot.
        if (c.level > 0.0f)
        {
            EXPECT_TRUE(near(image.getPixelAt(x, (int)(iy + height - 2.0f)), bar));
        }
    }
    const auto image = v.createComponentSnapshot(v.getLocalBounds());
    // The set key's chip is filled with the key colour.
    const auto chip = v.keyChips[2];
    EXPECT_TRUE(near(image.getPixelAt(chip.getX() + 4, chip.getY() + 6), themeColour(2)));
    EXPECT_FALSE(near(image.getPixelAt(v.keyChips[3].getX() + 4, v.keyChips[3].getY() + 6), themeColour(2)));
    // The now line sits at 82 % of the plot.
    const auto area = v.pitchArea;
    // The first 46 pixels of the area lie left of the plot. In an area 1046 wide the line is 46 +
    // 0.82 x 1000 = 866 pixels from the left edge.
    const int nowX = (int)std::floor((float)area.getX() + 46.0f + 0.82f * (float)(area.getWidth() - 46));
    EXPECT_TRUE(near(image.getPixelAt(nowX, area.getY() + 5), themeColour(1)));
}

TEST_F(VocalViewWindowTest, PresetGroupsFromCategories)
{
    // The categories cover the parsing: a leading VOX is dropped, case and extra spaces do not
    // matter, and the last word picks the list, with ADS counting as ad-libs. So "X ADLIBS MAIN"
    // is the main list of a group named "X ADLIBS". MY PRESETS comes after the others, which are
    // in alphabetical order.
    writeVocalPreset("b lead", "VOX POP MAIN");
    writeVocalPreset("a ad", "VOX POP ADLIBS");
    writeVocalPreset("rap one", "  vox  rap   main ");
    writeVocalPreset("x one", "X ADLIBS MAIN");
    writeVocalPreset("mine", "MY PRESETS");
    writeVocalPreset("only ads", "GOSPEL ADS");
    auto& v = open();
    struct Group
    {
        const char* name;
        std::vector<juce::String> main, adlib;
    };
    const std::vector<Group> expected = {{"GOSPEL", {}, {"only ads"}},
                                         {"POP", {"b lead"}, {"a ad"}},
                                         {"RAP", {"rap one"}, {}},
                                         {"X ADLIBS", {"x one"}, {}},
                                         {"MY PRESETS", {"mine"}, {}}};
    const auto& groups = v.getPresetGroups();
    ASSERT_EQ(groups.size(), expected.size());
    for (size_t g = 0; g < groups.size(); ++g)
    {
        EXPECT_EQ(groups[g].name, expected[g].name);
        for (int list = 0; list < 2; ++list)
        {
            std::vector<juce::String> names;
            // A group holds indices into the view's preset list, not the presets: list 0 has the
            // mains and list 1 the ad-libs.
            for (int i : groups[g].lists[list])
                names.push_back(v.getVocalPresets()[(size_t)i].name);
            EXPECT_EQ(names, list == 0 ? expected[g].main : expected[g].adlib) << expected[g].name;
        }
    }
    ASSERT_EQ(v.groupTiles.size(), groups.size());

    // A tile with an empty shown list jumps to its first ad-lib and shows ADLIB.
    click(v.groupTiles[0]);
    EXPECT_EQ(h.processor->getPresetName(), "only ads");
    EXPECT_EQ(v.getShownList(), 1);
    EXPECT_EQ(v.getVoxString(), "tune=1;key=-1");
    bool noted = false;
    // Picking a preset must also queue a usage event. The whole queue is searched, since other
    // events may stand in it.
    for (const auto& q : usage::state().queue)
        noted = noted || q.event[1].toString() == "preset";
    EXPECT_TRUE(noted);

    // The current group's tile opens its menu; dismissing it changes nothing.
    click(v.groupTiles[0]);
    pumpMessagesFor(150);
    // dismissAllActiveMenus returns true if a menu was open, so this also proves that the click
    // opened one.
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    pumpMessagesFor(50);
    EXPECT_EQ(h.processor->getPresetName(), "only ads");

    // The menus' items.
    std::vector<std::tuple<int, juce::String, bool, bool>> lines;
    const auto groupMenu = v.groupMenu(1);
    for (juce::PopupMenu::MenuItemIterator it(groupMenu); it.next();)
        lines.emplace_back(it.getItem().itemID, it.getItem().text, it.getItem().isTicked,
                           it.getItem().isSectionHeader);
    // Item IDs are the preset index plus 1, because a popup menu uses 0 for "nothing chosen".
    // Section headers carry 0.
    const int popLead = v.getPresetGroups()[1].lists[0][0], popAd = v.getPresetGroups()[1].lists[1][0];
    EXPECT_EQ(lines,
              (std::vector<std::tuple<int, juce::String, bool, bool>>{{0, "MAINS", false, true},
                                                                      {popLead + 1, "b lead", false, false},
                                                                      {0, "ADLIBS", false, true},
                                                                      {popAd + 1, "a ad", false, false}}));
    std::vector<juce::String> top;
    bool adlibsEnabled = false;
    const auto listMenu = v.listMenu();
    for (juce::PopupMenu::MenuItemIterator it(listMenu); it.next();)
    {
        top.push_back(it.getItem().text);
        if (it.getItem().text == "ADLIB")
        {
            EXPECT_TRUE(it.getItem().isTicked);
        }
        if (it.getItem().text == "ALL ADLIBS")
            adlibsEnabled = it.getItem().isEnabled;
    }
    // The empty text is the separator between the two list choices and the two submenus.
    EXPECT_EQ(top, (std::vector<juce::String>{"MAIN", "ADLIB", "", "ALL MAINS", "ALL ADLIBS"}));
    EXPECT_TRUE(adlibsEnabled);
}

TEST_F(VocalViewWindowTest, NineGroupsDropMyPresetsAndNoPresetsShowTheEmptyRow)
{
    {
        auto& v = open();
        EXPECT_TRUE(v.getPresetGroups().empty());
        EXPECT_TRUE(v.groupTiles.empty());
        screenshot("no-presets");
        // The next open() must build a new view, because the presets are written after this one
        // has been made.
        editor.reset();
    }
    for (const char* g : {"A", "B", "C", "D", "E", "F", "G", "H"})
        writeVocalPreset(juce::String("p ") + g, g);
    writeVocalPreset("mine", "MY PRESETS");
    writeVocalPreset("builtin-like", "POP VOCAL CHAIN");
    auto& v = open();
    // The groups A to H take the eight places, so neither MY PRESETS nor the "POP VOCAL CHAIN"
    // category gets a tile.
    ASSERT_EQ(v.getPresetGroups().size(), 8u);
    EXPECT_EQ(v.getPresetGroups().back().name, "H");
}

TEST_F(VocalViewWindowTest, DraggingANoteRetunesTheVoiceInsideIt)
{
    auto& v = open();
    setChain("tune=1;speed=0;human=0;flex=0;vib=0;amount=1;trans=30;key=-1;auto=0");
    // A note is its start and end in beats, its pitch and its edit in semitones: here beats 2 to 4
    // at pitch 64, not yet edited.
    h.processor->setVoxNotes({{2.0, 4.0, 64.0f, 0.0f}});
    click(v.editButton); // FREEZE + EDIT: no history, the notes stay
    ASSERT_TRUE(h.processor->isVoxEditModeOnMessageThread());
    EXPECT_EQ(v.getNoteCentre(), 64.0f);
    auto layout = v.pitchLayout();
    const juce::Point<float> on(layout.xOf(3.0), layout.yOf(64.0));
    struct Case
    {
        float rows;
        bool fine;
        float edit;
    };
    // One row of drag is one semitone, and upwards is positive. Shift makes it a quarter of that,
    // so 1 row gives 0.25, and 20 rows stop at the limit of 12.
    for (const Case& c : {Case{3, false, 3}, Case{1, true, 0.25f}, Case{20, false, 12}, Case{-2, false, -2}})
    {
        h.processor->setVoxNotes({{2.0, 4.0, 64.0f, 0.0f}});
        mouse->drag(at(on), {at(on.translated(0, -c.rows * layout.rowHeight))},
                    c.fine ? juce::ModifierKeys(juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        EXPECT_FLOAT_EQ(h.processor->getVoxNotes()[0].edit, c.edit) << c.rows;
    }
    // The last row left an edit of -2, so the note is now drawn at 64 - 2 = 62, and that is where
    // the double-click has to land.
    mouse->doubleClick(at(juce::Point<float>(layout.xOf(3.0), layout.yOf(62.0))));
    EXPECT_FLOAT_EQ(h.processor->getVoxNotes()[0].edit, 0.0f);
    mouse->drag(at(on), {at(on.translated(0, -2 * layout.rowHeight))});
    ASSERT_FLOAT_EQ(h.processor->getVoxNotes()[0].edit, 2.0f);

    // Beats 2 to 4 at 120 BPM are 1 s to 2 s of the song.
    h.playHead.playing = true;
    h.playHead.ppq = 0.0;
    SungVoice voice;
    voice.notes = {{0.0, 3.0, 64.0}};
    const auto out = play(voice.render(rate, 3.0));
    // At 120 BPM, 0.5 s is beat 1, before the note, so the voice stays at 64. 1.4 s is beat 2.8,
    // inside it, where the edit of 2 lifts it to 66.
    EXPECT_NEAR(measurePitch(out.data(), (int)(0.5 * rate), 8192, rate, 65.0, 250.0), 64.0, 0.05);
    EXPECT_NEAR(measurePitch(out.data(), (int)(1.4 * rate), 8192, rate, 65.0, 250.0), 66.0, 0.05);
    tick();
    screenshot("edit-arcade");
}

TEST_F(VocalViewWindowTest, WheelZoomsScrollsAndMovesThePitchCentre)
{
    auto& v = open();
    h.processor->setVoxNotes({{0.0, 1.0, 60.0f, 0.0f}});
    click(v.editButton);
    const auto layout = v.pitchLayout();
    // The pointer stays at the left edge of the plot, so zooming around it leaves the view's start
    // at 0 and the length can be checked alone.
    const juce::Point<float> left(layout.plotLeft, layout.yOf(60));
    const auto ctrl = juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    mouse->wheel(at(left), 0, 0.5f, ctrl);
    EXPECT_DOUBLE_EQ(v.getViewLength(), 4.0);
    EXPECT_DOUBLE_EQ(v.getViewStart(), 0.0);
    // Extreme turns test the limits: the view can show from 1 to 64 beats.
    mouse->wheel(at(left), 0, -10.0f, ctrl);
    EXPECT_DOUBLE_EQ(v.getViewLength(), 64.0);
    mouse->wheel(at(left), 0, 10.0f, ctrl);
    EXPECT_DOUBLE_EQ(v.getViewLength(), 1.0);
    const float centre = v.getNoteCentre();
    mouse->wheel(at(left), 0, 0.5f);
    // A turn of 0.5 moves the centre by 4 semitones, and the huge turn after it is held at 96.
    EXPECT_FLOAT_EQ(v.getNoteCentre(), centre + 4.0f);
    mouse->wheel(at(left), 0, 100.0f);
    EXPECT_FLOAT_EQ(v.getNoteCentre(), 96.0f);
    // Shift makes the wheel scroll through time, and a negative horizontal turn moves forward. The
    // view is 1 beat long from the zoom above.
    mouse->wheel(at(left), -2.0f, 0, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    EXPECT_DOUBLE_EQ(v.getViewStart(), 1.0);
}

TEST_F(VocalViewWindowTest, FreezeAfterAStopAnchorsOnTheLastNoteEndingByTheStop)
{
    auto& v = open();
    // The take from beat 12 to 13 overlaps no note, so the capture keeps both.
    h.processor->setVoxNotes({{8.0, 11.0, 60.0f, 0.0f}, {14.0, 16.0, 62.0f, 0.0f}});
    h.playHead.playing = true;
    h.playHead.ppq = 12.0;
    play(std::vector<float>(24000, 0.0f)); // to beat 13
    h.playHead.playing = false;
    // Two seconds at 120 BPM are 4 beats, so a count that ran on would reach 13 + 4 = 17, while
    // the host position has to stay at 13.
    play(std::vector<float>(96000, 0.0f)); // two seconds stopped: the own count runs on
    EXPECT_NEAR(h.processor->getHostPosition(), 13.0, 0.03);
    click(v.editButton);
    ASSERT_EQ(h.processor->getVoxNotes().size(), 2u);
    EXPECT_DOUBLE_EQ(v.getViewStart(), 0.0); // anchored at the note ending 11; beat 17 would give 8
    // No note lies inside [0, 8): the centre is the upper median of all notes.
    EXPECT_FLOAT_EQ(v.getNoteCentre(), 62.0f);
}

TEST_F(VocalViewWindowTest, LivePitchFreezesOnceWhenTheHostStops)
{
    auto& v = open();
    setChain("tune=1;key=9;scale=1;auto=0");
    SungVoice voice;
    voice.notes = {{0.0, 2.0, 57.0}, {2.1, 3.0, 60.0}};
    h.playHead.playing = true;
    play(voice.render(rate, 3.0));
    tick();
    EXPECT_FALSE(v.isPitchFrozen());
    screenshot("live-arcade");
    h.playHead.playing = false;
    // The processor learns of the stop from the play head while it handles audio, so some silence
    // is played before the view can freeze.
    play(std::vector<float>(4800, 0.0f));
    EXPECT_TRUE(pumpMessagesUntil([&] { return v.isPitchFrozen(); }, 3000));
    screenshot("paused-arcade");
    for (int theme : {themeVector, themeSlate})
    {
        applyThemePalette(theme);
        tick();
        screenshot(juce::String("paused-") + (theme == themeVector ? "vector" : "slate"));
    }
    for (auto button : {&VocalView::eqButton, &VocalView::widthButton, &VocalView::layersButton})
    {
        click(v.*button);
        ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() != nullptr; }, 2000));
        pumpMessagesFor(50);
        screenshot("popout-" + juce::String(button == &VocalView::eqButton      ? "eq"
                                            : button == &VocalView::widthButton ? "width"
                                                                                : "layers"));
        dynamic_cast<juce::CallOutBox*>(v.getOpenPopout())->dismiss();
        ASSERT_TRUE(pumpMessagesUntil([&] { return v.getOpenPopout() == nullptr; }, 2000));
    }
}

TEST_F(VocalViewWindowTest, ScreenshotsOfLiveAndEditInVectorAndSlate)
{
    auto& v = open();
    setChain("tune=1;speed=0;human=0;key=9;scale=1;auto=0");
    SungVoice voice;
    voice.notes = {{0.1, 1.2, 57.0}, {1.3, 2.1, 60.4}, {2.2, 3.0, 64.0}};
    h.playHead.playing = true;
    play(voice.render(rate, 3.2));
    tick();
    ASSERT_FALSE(v.isPitchFrozen());
    // Keeps one picture of the live plot for each palette, to be compared at the end of the test.
    std::map<int, juce::Image> live;
    for (int theme : {themeVector, themeSlate})
    {
        applyThemePalette(theme);
        pumpMessagesFor(200);
        live[theme] = v.createComponentSnapshot(v.pitchArea);
        EXPECT_TRUE(screenshot(juce::String("live-") + (theme == themeVector ? "vector" : "slate")));
    }

    applyThemePalette(themeArcade);
    tick();
    h.playHead.playing = false;
    // One silent block with the play head stopped comes before the switch to EDIT, so the captured
    // notes belong to a finished take.
    play(std::vector<float>(512, 0.0f));
    click(v.editButton);
    ASSERT_TRUE(h.processor->isVoxEditModeOnMessageThread());
    const auto notes = h.processor->getVoxNotes();
    ASSERT_FALSE(notes.empty());
    const auto layout = v.pitchLayout();
    const auto& n = notes.back();
    // Aims at the middle of the last captured note, in time and pitch, so the drag starts on its
    // body.
    const juce::Point<float> on(layout.xOf(0.5 * (n.start + n.end)), layout.yOf(n.note));
    mouse->drag(at(on), {at(on.translated(0, -2 * layout.rowHeight))});
    ASSERT_FLOAT_EQ(h.processor->getVoxNotes().back().edit, 2.0f);
    for (int theme : {themeVector, themeSlate})
    {
        applyThemePalette(theme);
        pumpMessagesFor(200);
        EXPECT_TRUE(screenshot(juce::String("edit-") + (theme == themeVector ? "vector" : "slate")));
    }
    // The looks differ: the palettes reached the drawing.
    int differing = 0;
    // Looks at every fourth pixel in both directions, a sixteenth of the picture, so more than
    // 1000 differing samples stand for roughly 16000 pixels.
    for (int y = 0; y < live[themeVector].getHeight(); y += 4)
        for (int x = 0; x < live[themeVector].getWidth(); x += 4)
            differing += live[themeVector].getPixelAt(x, y) != live[themeSlate].getPixelAt(x, y);
    EXPECT_GT(differing, 1000);
    // The palette is set without reference to a view, so it would outlast this one; the arcade
    // look is put back.
    applyThemePalette(themeArcade);
}

} // namespace
} // namespace quorvane::test

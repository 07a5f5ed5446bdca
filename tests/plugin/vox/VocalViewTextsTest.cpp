/*
 * Brings the page into a state, paints it and compares the words found inside a button's or card's
 * rectangle, in places their colour too. The state comes from the chain text, the processor's
 * notes and parameters, the play head or a click. The view takes most of it up in its timer, so a
 * tick has to run between the change and the painting. A painted page is a record of one moment:
 * after a further change it must be painted again.
 */
#include "VocalViewFixture.h"

#include "support/PaintedText.h"
#include "support/ProcessorProbe.h"
#include "vox/dsp/KeyHistogram.h"

// The texts of the vocal page as they reach the pixels: the view in the editor's window is painted
// through a renderer that notes every glyph.
namespace quorvane::test
{
namespace
{

const juce::String dot = juce::String::fromUTF8("\xc2\xb7");

// The symbols are spelled as UTF-8 bytes and need this call, because juce::String's plain
// constructor from a char pointer expects ASCII.
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

TEST_F(VocalViewWindowTest, StageCardsShowTheirSettingsInWords)
{
    auto& v = open();
    struct Case
    {
        const char* chain;
        int card;
        const char* text;
    };
    // Read in beats, with 1/16 as 0.25, a dotted 1/16 is 0.375. So 0.4 is nearest to the dotted
    // length, while 0.3125, 0.4375 and 0.625 lie midway between a plain and a dotted one, and the
    // plain one is expected each time. A time or size of 0 still gives a reading, such as 190 ms
    // for the tape. The plate at 3599 and 3600 and the drive at 3 and 3.01 sit on either side of a
    // change of name.
    for (const Case& c :
         {Case{"tune=1;pp=0.4:0.35:0.25:0.6", 2, "1/16. PING-PONG"},
          Case{"tune=1;pp=0.4375:0.35:0.25:0.6", 2, "1/8 PING-PONG"},
          Case{"tune=1;pp=0.625:0.35:0.25:0.6", 2, "1/8 PING-PONG"},
          Case{"tune=1;pp=0.3125:0.35:0.25:0.6", 2, "1/16 PING-PONG"},
          Case{"tune=1;tape=0:0.3:0.4", 2, "190 ms TAPE"}, Case{"tune=1;slaps=120:0.3:0", 2, "SLAP 120 ms"},
          Case{"tune=1;e16=0.5:0.3", 2, "1/16 ECHO"}, Case{"tune=1;slaps=0:0.3:0", 2, "SLAP 1/8"},
          Case{"tune=1;plate=0:0.3:300:3599", 3, "DARK PLATE 2.0 s"},
          Case{"tune=1;plate=0:0.3:300:3600", 3, "PLATE 2.0 s"}, Case{"tune=1;room=0:0.2", 3, "ROOM 0.4 s"},
          Case{"tune=1;drive=3.01;gritmix=0.3", 1, "HOT"}, Case{"tune=1;drive=3;gritmix=0.3", 1, "TAPE"}})
    {
        setChain(c.chain);
        const auto page = paintWithTexts(v);
        const auto texts = page.within(v.stageTypeAreas[c.card]);
        EXPECT_TRUE(texts.contains(c.text)) << c.chain << ": " << texts.joinIntoString(" | ");
    }
    // The meter's text shows the newest reading.
    ProcessorProbe::gainReduction(*h.processor).store(-9.0f);
    // The chain already agrees here, so this tick comes down to its fixed 80 ms of messages, in
    // which the view's timer picks up the stored reading.
    tick();
    EXPECT_TRUE(paintWithTexts(v).within(v.stageTypeAreas[0]).contains("GAIN REDUCTION -9.0 dB"));
    EXPECT_TRUE(paintWithTexts(v).within(v.stageTypeAreas[2]).contains(utf8("\xe2\x87\x84 SWAP")));
}

TEST_F(VocalViewWindowTest, ButtonsReadAsTheirModeAndStateSay)
{
    auto& v = open();
    setChain("tune=1;speed=40;human=0.2;key=4;auto=1");
    const auto shown = [&](juce::Rectangle<int> r) { return paintWithTexts(v).textIn(r); };
    // No pitch point has arrived: tune is on but not live.
    EXPECT_EQ(shown(v.tuneButton), utf8("\xe2\x97\x8b TUNE ON"));
    EXPECT_EQ(shown(v.editButton), juce::String("FREEZE + EDIT"));
    // A bar with its label at its left and its value under it.
    const auto bar = [](juce::Rectangle<int> r, int labelWidth) {
        // Widens the slider's rectangle to the left by the label's width and 4 more, leaving the
        // right edge where it was: with a label of 48 it starts 52 pixels further left. It also
        // starts 6 pixels higher, so label and value are read as one text.
        return juce::Rectangle<int>(r.getX() - labelWidth - 4, r.getY() - 6, r.getWidth() + labelWidth + 4,
                                    28);
    };
    EXPECT_EQ(shown(bar(v.speedSlider, 48)), "SPEED | 40 ms");
    EXPECT_EQ(shown(bar(v.humanizeSlider, 68)), "HUMANIZE | 20%");
    EXPECT_EQ(shown(v.autoKeyButton), juce::String("CHROMATIC"));
    EXPECT_EQ(shown(v.detectButton), utf8("\xe2\x97\x89 DETECT"));
    EXPECT_EQ(shown(v.mixRackButton), juce::String("MIX RACK"));
    EXPECT_EQ(shown(v.abDryButton), juce::String("A/B DRY"));
    EXPECT_EQ(shown(v.eqButton.getUnion(v.layersButton)), "EQ | WIDTH | LAYERS");

    // Audio flows: the pitch points arrive and the button goes live.
    play(std::vector<float>(4800, 0.0f));
    // Silence is enough for this: the 4800 samples are 0.1 s at 48 kHz, and the tuner's points
    // count even when no note was sung.
    tick();
    EXPECT_EQ(shown(v.tuneButton), utf8("\xe2\x97\x8f LIVE"));
    h.set("rackOn", 1);
    // With auto=1 and key=4 the key button read CHROMATIC above; with key=-1 and this engine
    // version it has to read AUTO KEY.
    test::ProcessorProbe::engineVersion(*h.processor) = 2;
    setChain("tune=0;key=-1;auto=1");
    EXPECT_EQ(shown(v.tuneButton), juce::String("TUNE OFF"));
    EXPECT_EQ(shown(v.mixRackButton), utf8("MIX RACK \xe2\x97\x8f"));
    EXPECT_EQ(shown(v.autoKeyButton), juce::String("AUTO KEY"));
    click(v.detectButton);
    EXPECT_EQ(shown(v.detectButton), juce::String("LISTENING..."));
    click(v.detectButton);

    // An edited note lights the EDIT button.
    setChain("tune=1");
    // The last number of a note is its edit. At 0 the note merely exists and the button keeps its
    // text; the same note with 1 changes it.
    h.processor->setVoxNotes({{0.0, 2.0, 64.0f, 0.0f}});
    tick();
    EXPECT_EQ(shown(v.editButton), juce::String("FREEZE + EDIT"));
    h.processor->setVoxNotes({{0.0, 2.0, 64.0f, 1.0f}});
    tick();
    EXPECT_EQ(shown(v.editButton), utf8("\xe2\x97\x8f EDIT NOTES"));

    // EDIT: the bars give way to the hint; CLEAR EDITS is faded without edits.
    click(v.editButton);
    ASSERT_TRUE(h.processor->isVoxEditModeOnMessageThread());
    // The two buttons change their meaning in EDIT: the tune button now leads back to the live
    // view, and the edit button clears the edits, which is why the second click on it below
    // doesn't leave EDIT.
    auto page = paintWithTexts(v);
    EXPECT_EQ(page.textIn(v.refreezeButton), utf8("\xe2\x9d\x84 RE-FREEZE"));
    EXPECT_EQ(page.textIn(v.tuneButton), utf8("\xe2\x97\x80 LIVE VIEW"));
    EXPECT_EQ(page.textIn(v.editButton), juce::String("CLEAR EDITS"));
    ASSERT_NE(page.find("CLEAR EDITS"), nullptr);
    EXPECT_EQ(page.find("CLEAR EDITS")->colour.getAlpha(), 255);
    EXPECT_NE(
        page.find("DRAG A NOTE UP / DOWN  " + dot + "  SHIFT = FINE  " + dot + "  DOUBLE-CLICK = RESET"),
        nullptr);
    EXPECT_EQ(page.find("SPEED"), nullptr);
    EXPECT_EQ(page.find("HUMANIZE"), nullptr);
    click(v.editButton); // CLEAR EDITS
    page = paintWithTexts(v);
    ASSERT_NE(page.find("CLEAR EDITS"), nullptr);
    // 102 is 40 % of 255.
    EXPECT_EQ(page.find("CLEAR EDITS")->colour.getAlpha(), 102);
}

TEST_F(VocalViewWindowTest, EmptyPlacesSayWhatToDo)
{
    auto& v = open();
    EXPECT_TRUE(paintWithTexts(v)
                    .within(v.soundArea)
                    .contains("NO VOCAL PRESETS YET  " + dot +
                              "  PUT THE QUORVANE VOCAL BANK IN MUSIC / QUORVANE / PRESETS"));
    setChain("tune=1");
    EXPECT_TRUE(paintWithTexts(v)
                    .within(v.pitchArea)
                    .contains("SING OR PLAY A VOCAL  " + dot + "  YOUR PITCH SHOWS UP HERE, TUNED LIVE"));
    setChain("tune=0");
    EXPECT_TRUE(paintWithTexts(v)
                    .within(v.pitchArea)
                    .contains("TUNE IS OFF  " + dot + "  CLICK TUNE OFF TO SWITCH IT BACK ON"));

    // Sung and stopped: the lines stand with the paused text.
    setChain("tune=1;key=9;scale=1;auto=0");
    SungVoice voice;
    voice.notes = {{0.0, 2.0, 57.0}};
    h.playHead.playing = true;
    play(voice.render(rate, 2.0));
    tick();
    const juce::String paused =
        utf8("\xe2\x9d\x9a\xe2\x9d\x9a  PAUSED WITH YOUR DAW  \xc2\xb7  PLAY TO GO ON  "
             "\xc2\xb7  FREEZE + EDIT TO FIX NOTES");
    EXPECT_EQ(paintWithTexts(v).find(paused), nullptr);
    // The processor learns of the stopped play head only from a block it processes, so the flag
    // alone changes nothing: the 2048 samples after it carry the news in four blocks of 512.
    h.playHead.playing = false;
    play(std::vector<float>(2048, 0.0f));
    tick();
    EXPECT_TRUE(paintWithTexts(v).within(v.pitchArea).contains(paused));

    // The note editor's hints.
    struct Case
    {
        const char* chain;
        std::vector<vox::VoxNote> notes;
        bool playing;
        juce::String hint;
    };
    // EDIT is entered through the processor instead of by a click, and every case then puts its
    // own notes in place of those sung above.
    h.processor->setVoxEditModeOnMessageThread(true);
    for (const Case& c :
         {Case{"tune=1",
               {},
               false,
               "NO NOTES YET  " + dot + "  PRESS PLAY IN YOUR DAW: THE VOCAL FILLS IN AS IT PLAYS"},
          Case{"tune=1", {{0.0, 2.0, 64.0f, 0.0f}}, false, "PRESS PLAY IN YOUR DAW TO HEAR YOUR EDITS"},
          Case{"tune=1", {{0.0, 2.0, 64.0f, 0.0f}}, true, {}},
          Case{"tune=0",
               {{0.0, 2.0, 64.0f, 0.0f}},
               true,
               "TUNE IS OFF  " + dot + "  TURN IT ON IN LIVE VIEW TO HEAR YOUR EDITS"}})
    {
        h.processor->setVoxNotes(c.notes);
        h.playHead.playing = c.playing;
        // This block must follow the new play head state and come before the tick in setChain, or
        // the view would paint the hint for the previous case's state.
        play(std::vector<float>(512, 0.0f));
        setChain(c.chain);
        v.repaint();
        juce::StringArray hints;
        for (const auto& t : paintWithTexts(v).within(v.pitchArea))
            if (t.length() > 12) // the bar numbers and note names are short
                hints.add(t);
        // The joined text has to equal the one hint, so a second hint beside it fails as well, and
        // an empty hint means that no long text may show at all.
        EXPECT_EQ(hints.joinIntoString(" | "), c.hint) << c.chain;
    }
}

TEST_F(VocalViewWindowTest, KnobsShowTheirValuesInWordsAndADashWhenUnusable)
{
    auto& v = open();
    const auto knobText = [&](juce::Slider& knob)
    {
        const auto page = paintWithTexts(v);
        return page.within(knob.getBounds()).joinIntoString(" | ");
    };
    struct Case
    {
        const char* chain;
        int knob; // a stage knob, or -1 SPACE, -2 OUT
        juce::String texts;
    };
    // An intensity of 50 is expected to read as 100% on the SPACE knob, while OUT shows its -18
    // unchanged.
    h.set("intensity", 50);
    h.set("out", -18);
    // The values sit where the wording changes: a whole ratio loses its decimals, 5 ms keeps one
    // and 10 ms none, and the tone goes from dark to warm between 3599 and 3600. The dash cases
    // pair a knob with an effect that has no such setting, such as DUCK with the tape.
    for (const Case& c :
         {Case{"tune=1;c1=-20:4:10:120:3", 1, "4:1 | RATIO"},
          Case{"tune=1;c1=-20:3.5:10:120:3", 1, "3.5:1 | RATIO"},
          Case{"tune=1;c1=-20:12:10:120:3", 1, "12:1 | RATIO"},
          Case{"tune=1;c1=-20:3:5:120:3", 2, "5.0 ms | ATTACK"},
          Case{"tune=1;c1=-20:3:10:120:3", 2, "10 ms | ATTACK"},
          Case{"tune=1;c1=-20:3:10:120:3", 3, "120 ms | RELEASE"},
          Case{"tune=1;plate=2:0.3:300:3599", 12, "dark 3.6k | TONE"},
          Case{"tune=1;plate=2:0.3:300:3600", 12, "warm 3.6k | TONE"},
          Case{"tune=1;plate=2:0.3:300:6500", 12, "bright 6.5k | TONE"},
          Case{"tune=1;plate=2:0.3:300:12000", 12, "bright 12k | TONE"},
          Case{"tune=1;pp=0:0.35:0.25:0.6", 7, "1/16 | TIME"},
          Case{"tune=1;tape=0:0.3:0.4", 7, "190 ms | TIME"}, Case{"tune=1;room=0:0.2", 11, "0.4 s | SIZE"},
          Case{"tune=1;plate=0:0.3:300:5000", 11, "2.0 s | SIZE"},
          Case{"tune=1;tape=190:0.3:0.4", 9, utf8("\xe2\x80\x94 | DUCK")},
          Case{"tune=1;room=0.5:0.2", 12, utf8("\xe2\x80\x94 | TONE")},
          Case{"tune=1;room=0.5:0.2", 13, utf8("\xe2\x80\x94 | SHIMMER")}, Case{"tune=1", -1, "100% | SPACE"},
          Case{"tune=1", -2, "-18.0 dB | OUT"}})
    {
        setChain(c.chain);
        // The negative numbers must be sorted out first, since only the others are stage knobs
        // that getStageKnob can look up.
        juce::Slider& knob = c.knob == -1   ? v.getSpaceKnob()
                             : c.knob == -2 ? v.getOutKnob()
                                            : *v.getStageKnob(c.knob);
        EXPECT_EQ(knobText(knob), c.texts) << c.chain << " knob " << c.knob;
    }
}

TEST_F(VocalViewWindowTest, AutomaticKeyShowsTheDetectedKeyOnItsButtonAndChips)
{
    auto& v = open();
    test::ProcessorProbe::engineVersion(*h.processor) = 2;
    setChain("tune=1;key=-1;scale=1;auto=1");
    EXPECT_EQ(paintWithTexts(v).textIn(v.autoKeyButton), "AUTO KEY");

    // Note lengths weighted like D minor.
    double t = 0.0;
    // The call fills in t, which then serves as the length to render; 62 is a D in MIDI numbering.
    const auto voice = minorKeyVoice(62.0, 6.0, t);
    play(voice.render(rate, t));
    tick();
    const auto page = paintWithTexts(v);
    EXPECT_EQ(page.textIn(v.autoKeyButton), "AUTO Dm");
    // No chip is filled; the scale's notes are in the text colour, the others dim.
    for (int j = 0; j < 12; ++j)
    {
        const auto chip = v.keyChips[(size_t)j];
        SCOPED_TRACE(j);
        const auto texts = page.within(chip);
        ASSERT_EQ(texts.size(), 1);
        const auto* painted = page.find(texts[0]);
        // The string runs from C upwards: places 0, 2, 4, 5, 7, 9 and 10 are set, which are the
        // seven notes of D natural minor.
        const bool inKey = juce::String("101011010110")[j] == '1'; // D E F G A A# C
        EXPECT_EQ(painted->colour, inKey ? uiColour(3) : uiColour(4));
        EXPECT_NE(page.image.getPixelAt(chip.getX() + 4, chip.getY() + 6), themeColour(2));
    }
}

TEST_F(VocalViewWindowTest, GroupTilesNameTheirGroupsAndDimOneWithNothingToShow)
{
    // The files are written before the editor opens, so the view has them from the start. GOSPEL
    // gets tile 0 although it is written last, and POP gets tile 1.
    writeVocalPreset("b lead", "VOX POP MAIN");
    writeVocalPreset("a ad", "VOX POP ADLIBS");
    writeVocalPreset("only ads", "GOSPEL ADS");
    auto& v = open();
    click(v.groupTiles[1]); // POP's lead
    ASSERT_EQ(h.processor->getPresetName(), "b lead");
    tick();
    const auto page = paintWithTexts(v);
    EXPECT_EQ(page.textIn(v.groupTiles[1]), utf8("POP \xe2\x96\xbe"));
    EXPECT_EQ(page.find(utf8("POP \xe2\x96\xbe"))->colour, uiColour(3));
    EXPECT_EQ(page.textIn(v.groupTiles[0]), "GOSPEL");
    // The shown list is MAIN and GOSPEL has only ad-libs, so its tile has nothing to offer there
    // and is painted at 45 % alpha.
    EXPECT_EQ(page.find("GOSPEL")->colour, uiColour(4).withAlpha(0.45f));
    EXPECT_EQ(page.textIn(v.listButton), utf8("MAIN \xe2\x96\xbe"));
}

} // namespace
} // namespace quorvane::test

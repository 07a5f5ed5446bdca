/*
 * Tests what the mix panel's controls do to the rack: model buttons, vibes, the random rack,
 * saving a preset, the strip for the selected band and adding bands. Each test acts on the panel
 * of a fresh rig, by a button or a direct call, and then reads back parameters, the rack string or
 * the status text. Button clicks arrive as messages, so a test must pump messages before it looks
 * at the result, whereas direct calls are checked at once. Parameter names count bands from 1, but
 * selection and solo count from 0 and use -1 for none.
 */
#include "MixPanelFixture.h"

#include "mix/dsp/RackTables.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"

using namespace quorvane;
using namespace quorvane::test;

namespace
{
int bandsOn(PanelRig& rig)
{
    int n = 0;
    for (int b = 1; b <= 24; ++b)
        n += rig.band(b, "On") > 0.5f ? 1 : 0;
    return n;
}

// What the rack string of a vibe reads back as: the rack-wide keys with 2 decimals, then each listed
// band with its ten values at 3 decimals (dynamics off, range and threshold at their defaults).
juce::String expectedRack(const juce::String& vibe)
{
    // Band items are told apart by their leading b and keep the order in which the vibe lists
    // them. The others go through a map, because the output has a fixed key order whatever the
    // vibe's order is. A value of 2 becomes 2.00 for a rack-wide key and 2.000 inside a band.
    std::map<juce::String, juce::String> keys;
    juce::StringArray bands;
    for (const auto& item : juce::StringArray::fromTokens(vibe, ";", {}))
    {
        const auto key = item.upToFirstOccurrenceOf("=", false, false);
        const auto value = item.fromFirstOccurrenceOf("=", false, false);
        if (key.startsWith("b"))
        {
            juce::StringArray v;
            for (const auto& x : juce::StringArray::fromTokens(value, ",", {}))
                v.add(juce::String(x.getDoubleValue(), 3));
            for (const char* rest : {"0.000", "-6.000", "-30.000"})
                v.add(rest);
            bands.add(key + "=" + v.joinIntoString(","));
        }
        else
            keys[key] = juce::String(value.getDoubleValue(), 2);
    }
    // These five are overwritten whatever the vibe says, so a vibe is expected to put them back to
    // these values and not keep what was set before.
    keys["gs"] = "100.00";
    keys["ph"] = "0.00";
    keys["rs"] = "1.00";
    keys["da"] = "10.00";
    keys["dl"] = "150.00";
    juce::StringArray out;
    // A key the vibe lacks comes out with nothing after its equals sign, which makes the
    // comparison fail visibly.
    for (const char* k :
         {"on", "eq", "au", "eo", "c", "ca", "cs", "cm", "tp", "dr", "or", "gs", "ph", "rs", "da", "dl"})
        out.add(juce::String(k) + "=" + keys[k]);
    out.addArray(bands);
    return out.joinIntoString(";");
}
} // namespace

// Index 0 is OFF for both rows of buttons. Choosing a model switches the rack on so that it can be
// heard, while choosing OFF leaves the rack switch as it was, on in the first half and off in the
// second.
TEST(MixPanelActionsTest, ModelButtonsSwitchTheRackOnOnlyForAModel)
{
    PanelRig rig;
    rig.panel->eqModelButtons[1]->triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), 1);
    EXPECT_EQ(rig.get("rackOn"), 1.0f);
    EXPECT_TRUE(rig.panel->eqModelButtons[1]->getToggleState());
    rig.panel->eqModelButtons[0]->triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), 0);
    EXPECT_EQ(rig.get("rackOn"), 1.0f);

    rig.set("rackOn", 0);
    rig.panel->compModelButtons[0]->triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.get("rackOn"), 0.0f);
    rig.panel->compModelButtons[4]->triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(juce::roundToInt(rig.get("compType")), 4);
    EXPECT_EQ(rig.get("rackOn"), 1.0f);
}

TEST(MixPanelActionsTest, EveryVibeReadsBackAsItsRackAndClearsSoloAndSelection)
{
    PanelRig rig;
    for (int i = 0; i < 6; ++i)
    {
        const auto& vibe = mix::vibes()[(size_t)i];
        SCOPED_TRACE(vibe.name);
        // Leaves something behind for the vibe to clear: ten bells, one of them dynamic, a changed
        // scale, a solo and a selection. Anything that survives shows up in the rack string or in
        // the checks after it.
        for (int n = 1; n <= 10; ++n)
            rig.putBand(n, mix::bell, 100.0f * n, 2.0f);
        rig.set("b2Dyn", 1);
        rig.set("eqScale", 40);
        rig.processor().setSoloBandOnMessageThread(2);
        rig.tick();
        rig.graph().selectBand(1);
        rig.panel->vibeButtons[i]->triggerClick();
        pumpMessagesFor(10);
        EXPECT_EQ(rig.processor().makeRackString(), expectedRack(vibe.rack));
        EXPECT_EQ(rig.processor().getSoloBand(), -1);
        EXPECT_EQ(rig.graph().selectedBand, -1);
        EXPECT_EQ(rig.panel->stripBand, -1);
        EXPECT_FALSE(rig.panel->typeBox.isVisible());
        EXPECT_EQ(rig.panel->statusText, juce::String(vibe.name) + ": " + vibe.description);
        EXPECT_EQ(rig.panel->vibeButtons[i]->getTooltip(), vibe.description);
    }
    rig.panel->applyVibe(1);
    EXPECT_EQ(bandsOn(rig), 4);
    EXPECT_EQ(rig.panel->statusText, "WAVY: Thick vari-mu, soft tape and lots of slow pitch drift");
}

// Repeats the panel's draws with a second generator on the same seed, so the number, order and
// kind of draws must agree exactly. One extra or missing draw shifts every value after it.
TEST(MixPanelActionsTest, TheRandomRackIsTheTableDrawnFromTheSeed)
{
    PanelRig rig;
    for (int64_t seed : {1, 7, 42, 1234567, 99})
    {
        SCOPED_TRACE(seed);
        juce::Random r(seed);
        rig.panel->random.setSeed(seed);
        rig.panel->randomRack();

        const int eq = r.nextInt(4) + 1;
        const float u = r.nextFloat();
        // Squaring the draw favours low cuts: 0.5 gives 0.25 * 100 + 20 = 45 Hz instead of 70. The
        // range is 20 to 120 Hz.
        const double cutHz = std::nearbyint(u * u * 100.0 + 20.0);
        const int cutSlope = r.nextInt(4);
        const double shelfHz = std::nearbyint(r.nextFloat() * 100.0 + 60.0);
        const float shelfGain = r.nextFloat() * 10.0f - 4.0f;
        // The exponent spreads the bell evenly by octaves from 300 to 4800 Hz; a draw of 0.5 gives
        // 4 * 300 = 1200 Hz.
        const double bellHz = std::nearbyint(std::pow(16.0, (double)r.nextFloat()) * 300.0);
        // Declarators are evaluated from left to right, so the gain is drawn before the Q.
        // Swapping them would exchange the two draws.
        const float bellGain = r.nextFloat() * 10.0f - 5.0f, bellQ = r.nextFloat() * 1.4f + 0.6f;
        const double highHz = std::nearbyint(r.nextFloat() * 8000.0 + 6000.0);
        const float highGain = r.nextFloat() * 11.0f - 6.0f;
        const bool side = r.nextInt(3) == 0;
        double sideHz = 0.0;
        float sideGain = 0.0f;
        // The side band's two values are drawn only when the band exists. Drawing them regardless
        // would put the compressor and everything after it out of step.
        if (side)
        {
            sideHz = std::nearbyint(r.nextFloat() * 6000.0 + 2000.0);
            sideGain = r.nextFloat() * 7.0f - 3.0f;
        }
        const int comp = r.nextInt(4) + 1;
        const double ca = std::nearbyint(r.nextFloat() * 50.0 + 20.0),
                     cs = std::nearbyint(r.nextFloat() * 70.0 + 15.0),
                     cm = std::nearbyint(r.nextFloat() * 40.0 + 60.0);
        // The amount is drawn only if the coin toss says yes, so a skipped effect uses up one draw
        // and not two.
        const double tp = r.nextBool() ? std::nearbyint(r.nextFloat() * 65.0 + 10.0) : 0.0;
        const double dr = r.nextBool() ? std::nearbyint(r.nextFloat() * 55.0 + 10.0) : 0.0;
        const int order = r.nextInt(3) == 0 ? r.nextInt(24) : 0;

        EXPECT_EQ(rig.get("rackOn"), 1.0f);
        EXPECT_EQ(juce::roundToInt(rig.get("eqType")), eq);
        EXPECT_NEAR(rig.band(1, "Hz"), cutHz, 0.05);
        EXPECT_EQ(juce::roundToInt(rig.band(1, "Slope")), cutSlope);
        EXPECT_NEAR(rig.band(2, "Hz"), shelfHz, 0.05);
        // Gains travel through the rack string with one decimal, so the expected value is rounded
        // the same way. The small tolerance covers the parameter's own float conversion.
        EXPECT_NEAR(rig.band(2, "Gain"), std::round(shelfGain * 10.0f) / 10.0f, 0.006);
        EXPECT_NEAR(rig.band(3, "Hz"), bellHz, 0.05);
        EXPECT_NEAR(rig.band(3, "Gain"), std::round(bellGain * 10.0f) / 10.0f, 0.006);
        EXPECT_NEAR(rig.band(3, "Q"), std::round(bellQ * 100.0f) / 100.0f, 0.0011);
        EXPECT_NEAR(rig.band(4, "Hz"), highHz, 0.05);
        EXPECT_NEAR(rig.band(4, "Gain"), std::round(highGain * 10.0f) / 10.0f, 0.006);
        EXPECT_EQ(rig.band(5, "On"), side ? 1.0f : 0.0f);
        if (side)
        {
            EXPECT_NEAR(rig.band(5, "Hz"), sideHz, 0.05);
            EXPECT_NEAR(rig.band(5, "Gain"), std::round(sideGain * 10.0f) / 10.0f, 0.006);
            EXPECT_EQ(juce::roundToInt(rig.band(5, "St")), (int)mix::stereoSide);
        }
        EXPECT_EQ(juce::roundToInt(rig.get("compType")), comp);
        // These amounts were drawn as whole numbers, so they must come back exactly.
        EXPECT_EQ(rig.get("compAmt"), (float)ca);
        EXPECT_EQ(rig.get("compSpeed"), (float)cs);
        EXPECT_EQ(rig.get("compMix"), (float)cm);
        EXPECT_EQ(rig.get("rackTape"), (float)tp);
        EXPECT_EQ(rig.get("rackDrift"), (float)dr);
        EXPECT_EQ(juce::roundToInt(rig.get("rackOrder")), order);
        EXPECT_EQ(rig.panel->statusText, "QUORVANED: new rack. Like it? Hit KEEP");
        EXPECT_EQ(rig.panel->spin, 0.0f);
    }
}

TEST(MixPanelActionsTest, RandomRacksKeepTheirKeysAndRangesOverManySeeds)
{
    int zeroOrders = 0;
    const int runs = 600;
    for (int seed = 0; seed < runs; ++seed)
    {
        juce::Random r(seed);
        const auto s = mix::randomRackString(r);
        ASSERT_TRUE(s.startsWith("on=1;eq=")) << s;
        std::map<juce::String, juce::String> keys;
        for (const auto& item : juce::StringArray::fromTokens(s, ";", {}))
            keys[item.upToFirstOccurrenceOf("=", false, false)] =
                item.fromFirstOccurrenceOf("=", false, false);
        // Checked before the lookups below, since operator[] would add a missing key with an empty
        // value, and an empty tp or dr reads as 0 and would pass. The side band b5 isn't listed
        // because only some racks have it.
        for (const char* k : {"b1", "b2", "b3", "b4", "c", "ca", "cs", "cm", "tp", "dr", "or"})
            ASSERT_EQ(keys.count(k), 1u) << k << " in " << s;
        const int tp = keys["tp"].getIntValue(), dr = keys["dr"].getIntValue();
        EXPECT_TRUE(tp == 0 || (tp >= 10 && tp <= 75)) << s;
        EXPECT_TRUE(dr == 0 || (dr >= 10 && dr <= 65)) << s;
        EXPECT_GE(keys["c"].getIntValue(), 1);
        zeroOrders += keys["or"] == "0" ? 1 : 0;
    }
    // The order is left at 0 in two of three racks, and the remaining third draws 0 once in 24,
    // which adds 1/72. That makes about 0.681, or 408 of 600 racks; the tolerance allows 36 either
    // way. The seeds are fixed, so the count repeats on each run.
    EXPECT_NEAR(zeroOrders / (double)runs, 2.0 / 3.0 + 1.0 / 72.0, 0.06);
}

TEST(MixPanelActionsTest, KeepSavesTheCubeAndRackAsAPresetEvenWithTheRackOff)
{
    PanelRig rig;
    rig.panel->applyVibe(0);
    // Switches off only the rack, not its bands. The preset must still hold the full rack string,
    // including band 3 from the vibe.
    rig.set("rackOn", 0);
    rig.panel->keepButton.triggerClick();
    pumpMessagesFor(20);
    const auto status = rig.panel->statusText;
    ASSERT_TRUE(status.startsWith("Saved to MY PRESETS as MIX ")) << status;
    // The preset's name is read out of the status line: everything after the first lowercase "as "
    // is also the file name without its extension.
    const auto name = status.fromFirstOccurrenceOf("as ", false, false);
    const auto file = presetsFolder().getChildFile(name + ".quorvane");
    ASSERT_TRUE(file.existsAsFile());
    const auto preset = readPresetFile(file);
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->category, "MY PRESETS");
    EXPECT_EQ(preset->rack, rig.processor().makeRackString());
    EXPECT_TRUE(preset->rack.contains("b3="));
    file.deleteFile();
}

TEST(MixPanelActionsTest, KeepReportsAFolderItCannotWrite)
{
    PanelRig rig;
    auto folder = presetsFolder();
    const auto kept = folder.getSiblingFile("Presets-kept");
    folder.moveFileTo(kept);
    // The real folder is moved aside and a plain file takes its name, so saving into that path
    // must fail.
    folder.replaceWithText("not a folder"); // even root cannot write into a file
    rig.panel->keepRack();
    EXPECT_EQ(rig.panel->statusText, "Couldn't save the preset (is the Music folder writable?)");
    // The file has to go first, so that the kept folder can take its old name again for the tests
    // that follow.
    folder.deleteFile();
    kept.moveFileTo(folder);
}

TEST(MixPanelActionsTest, TheBandStripFollowsTheSelectedBand)
{
    PanelRig rig;
    rig.set("rackOn", 1);
    rig.set("eqType", 4);
    for (int n = 1; n <= 9; ++n)
        rig.putBand(n, mix::bell, 100.0f * n, 0.0f);
    rig.set("b9Thr", -30);
    rig.set("b9Range", 3);
    rig.tick();
    // Index 8 selects band 9, the last one put in above, whose parameters start with b9.
    rig.graph().selectBand(8);
    auto& p = *rig.panel;
    EXPECT_TRUE(p.typeBox.isVisible());
    EXPECT_EQ(p.stripBand, 8);
    EXPECT_EQ(p.thresholdBar.getTextFromValue(-30.0), "THR -30");
    EXPECT_EQ(p.thresholdBar.getTextFromValue(-12.5), "THR -12.5");
    EXPECT_EQ(p.rangeBar.getTextFromValue(3.0), "RNG +3.0");
    EXPECT_EQ(p.rangeBar.getTextFromValue(-6.0), "RNG -6.0");
    EXPECT_EQ(p.freqBar.getTextFromValue(1500.0), "1.50 kHz");
    EXPECT_EQ(p.gainBar.getTextFromValue(2.0), "+2.0 dB");
    EXPECT_EQ(p.qBar.getTextFromValue(0.7), "Q 0.70");
    // The hue advances by the golden ratio's fraction for each band, which keeps neighbours apart.
    // For index 8 that is 8 * 0.618034 + 0.13 = 5.074, and the whole part is dropped to leave
    // 0.074. The bars use the same colour at an alpha of 115 out of 255.
    const auto golden = juce::Colour::fromHSV((float)std::fmod(8 * 0.618034 + 0.13, 1.0), 0.62f, 0.97f, 1.0f);
    EXPECT_EQ(mix::bandColour(8), golden);
    EXPECT_EQ(p.freqBar.findColour(juce::Slider::trackColourId), golden.withAlpha((juce::uint8)115));
    EXPECT_EQ(p.rangeBar.findColour(juce::Slider::trackColourId), golden.withAlpha((juce::uint8)115));

    // The strip's knobs are the band's parameters.
    p.gainBar.setValue(4.5, juce::sendNotificationSync);
    EXPECT_NEAR(rig.band(9, "Gain"), 4.5f, 0.01f);

    // DYN toggles inside one gesture; SOLO solos the selected band; X removes it and ends any solo.
    GestureCounter counter(rig.processor());
    p.dynButton.triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.band(9, "Dyn"), 1.0f);
    // One begin and one end show that the click is a single complete gesture for the host, with
    // nothing left open.
    EXPECT_EQ(counter.begins["b9Dyn"], 1);
    EXPECT_EQ(counter.ends["b9Dyn"], 1);
    EXPECT_TRUE(p.thresholdBar.isEnabled());
    p.soloButton.triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.processor().getSoloBand(), 8);
    // Moves the solo to a different band before the removal, so the test shows that removing the
    // selected band ends any solo and not just its own.
    rig.processor().setSoloBandOnMessageThread(2);
    p.removeBandButton.triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.band(9, "On"), 0.0f);
    EXPECT_EQ(rig.processor().getSoloBand(), -1);
    EXPECT_FALSE(p.typeBox.isVisible());
    EXPECT_EQ(rig.graph().selectedBand, -1);
}

TEST(MixPanelActionsTest, AddBandAndMessagesGoThroughTheGraph)
{
    PanelRig rig;
    rig.panel->addBandButton.triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.band(1, "On"), 1.0f);
    EXPECT_NEAR(rig.band(1, "Hz"), 1000.0f, 0.01f);
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), 1); // the model OFF became TUBE
    // Fills all the slots, so the next add finds none free and must report that in the status
    // text.
    for (int n = 1; n <= 24; ++n)
        rig.set("b" + juce::String(n) + "On", 1);
    rig.tick();
    rig.panel->addBandClicked();
    EXPECT_EQ(rig.panel->statusText, "All 24 bands are in use: double-click one to remove it");

    // The panel doesn't close itself here; the rig counts the request, and one click must give
    // exactly one.
    rig.panel->closeButton.triggerClick();
    pumpMessagesFor(20);
    EXPECT_EQ(rig.closes, 1);
}

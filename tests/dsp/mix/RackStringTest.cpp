/*
 * Pins the text form of RackSettings from both sides: the exact text formatRackString writes, and
 * how parseRackString applies text to settings that already hold values. The round trip joins the
 * two, and the remaining tests cover partial, malformed and out-of-range input. Parsing edits the
 * settings it is given, so what a key leaves alone matters as much as what it sets.
 */
#include "mix/dsp/RackString.h"

#include <gtest/gtest.h>

namespace quorvane::mix
{
namespace
{

TEST(RackString, DefaultSettingsWriteTheSixteenRackWideValues)
{
    EXPECT_EQ(formatRackString(RackSettings{}),
              "on=0.00;eq=0.00;au=0.00;eo=0.00;c=0.00;ca=40.00;cs=50.00;cm=100.00;tp=0.00;dr=0.00;"
              "or=0.00;gs=100.00;ph=0.00;rs=1.00;da=10.00;dl=150.00");
}

TEST(RackString, BandsThatAreOnFollowWithTenValuesAtThreeDecimals)
{
    RackSettings s;
    // Band numbers in the text start at 1, so index 2 is written as b3 and index 23 as b24.
    auto& b3 = s.eq.bands[2];
    b3.on = true;
    b3.freqHz = 120.0f;
    b3.gainDb = -3.0f;
    b3.q = 0.7f;
    s.eq.bands[23].on = true;
    s.eq.outputDb = -0.001f; // rounds to zero, written without a sign
    const auto text = formatRackString(s);
    EXPECT_TRUE(text.contains(";eo=0.00;"));
    EXPECT_TRUE(text.endsWith(";b3=1.000,0.000,120.000,-3.000,0.700,1.000,0.000,0.000,-6.000,-30.000;"
                              "b24=1.000,0.000,1000.000,0.000,1.000,1.000,0.000,0.000,-6.000,-30.000"))
        << text;
}

TEST(RackString, FormatThenParseReproducesTheSettings)
{
    RackSettings s;
    s.rackOn = true;
    s.eq.model = 3;
    s.eq.autoGain = true;
    s.eq.outputDb = -4.5f;
    s.compType = 2;
    s.compAmount = 77.0f;
    s.tape = 12.0f;
    s.order = 17;
    s.eq.gainScale = 150.0f;
    s.eq.phaseMode = 2;
    s.eq.dynAttackMs = 3.3f;
    // No value here needs more than three decimals, so the written precision loses nothing and the
    // two texts can match exactly.
    s.eq.bands[4] = {true, 3, 456.7f, 2.25f, 4.125f, 7, 4, true, -12.5f, -41.2f};

    RackSettings back;
    back.eq.bands[9].on = true; // cleared by the "eq" key
    parseRackString(formatRackString(s), back);
    // Comparing texts covers every value the writer emits; the direct checks below catch a value
    // that both directions would drop.
    EXPECT_EQ(formatRackString(back), formatRackString(s));
    EXPECT_FALSE(back.eq.bands[9].on);
    EXPECT_TRUE(back.eq.bands[4].dynamic);
    EXPECT_FLOAT_EQ(back.eq.bands[4].freqHz, 456.7f);
}

TEST(RackString, EqKeyClearsTheEqualiserFirst)
{
    RackSettings s;
    for (auto& band : s.eq.bands)
    {
        band.on = true;
        band.dynamic = true;
        band.gainDb = 5.0f;
    }
    s.eq.gainScale = 20.0f;
    // The eq key comes last on purpose: band 2 must survive, so the clearing has to happen before
    // any band is applied, whatever the order in the text. Only three band values are given, and
    // the gain keeps its 5 dB.
    parseRackString("b2=1,0,800;eq=1", s);
    EXPECT_EQ(s.eq.model, 1);
    EXPECT_FLOAT_EQ(s.eq.gainScale, 100.0f);
    for (int i = 0; i < numEqBands; ++i)
    {
        EXPECT_EQ(s.eq.bands[(size_t)i].on, i == 1) << i;
        EXPECT_FALSE(s.eq.bands[(size_t)i].dynamic) << i;
        EXPECT_FLOAT_EQ(s.eq.bands[(size_t)i].gainDb, 5.0f) << i; // other values stay
    }
    EXPECT_EQ(s.eq.bands[1].type, 0);
    EXPECT_FLOAT_EQ(s.eq.bands[1].freqHz, 800.0f);
}

TEST(RackString, WithoutEqKeyUnmentionedBandsStay)
{
    RackSettings s;
    s.eq.bands[6].on = true;
    s.eq.gainScale = 20.0f;
    parseRackString("b2=1", s);
    EXPECT_TRUE(s.eq.bands[6].on);
    EXPECT_TRUE(s.eq.bands[1].on);
    EXPECT_FLOAT_EQ(s.eq.gainScale, 20.0f);
}

TEST(RackString, ReaderSkipsWhatItDoesNotKnow)
{
    // An empty expectation means the text must change nothing. Bands outside 1 to 24 are ignored,
    // b05 is read as band 5 but b005 is not, and keys are case-sensitive. A value without a
    // leading number reads as 0, 7x reads as 7, and values after a band's tenth are dropped.
    const struct
    {
        const char* text;
        const char* expectChange; // what the default settings look like afterwards, written out
    } cases[] = {
        {"b25=1;b0=1;b005=1;bx=1;b=1", ""},
        {"b05=1", ";b5=1.000,0.000,1000.000,0.000,1.000,1.000,0.000,0.000,-6.000,-30.000"},
        {"ON=1;Ca=9;zz=4;;=3", ""},
        {" ca =12", "ca=12.00"},
        {"ca=abc", "ca=0.00"},
        {"ca=", "ca=0.00"},
        {"ca=nan", "ca=0.00"},
        {"ca=7x", "ca=7.00"},
        {"on", "on=0.00"},
        {"c=2.5;or=3.5", "c=2.00"},
        {"b1=1,2,3,4,5,6,7,1,9,10,11,12", ";b1=1.000,2.000,3.000,4.000,5.000,6.000,7.000,1.000,9.000,10.000"},
    };
    for (const auto& c : cases)
    {
        RackSettings s;
        // The rack starts on here, since with the default of off a skipped key would look the same
        // as one read as 0.
        if (juce::String(c.text) == "on")
            s.rackOn = true;
        parseRackString(c.text, s);
        const auto written = formatRackString(s);
        if (juce::String(c.expectChange).isEmpty())
            EXPECT_EQ(written, formatRackString(RackSettings{})) << c.text;
        else
            EXPECT_TRUE(written.contains(c.expectChange)) << c.text << " -> " << written;
    }

    RackSettings s;
    // The two halves together settle the rounding: 2.5 to 2 rules out rounding up, and 3.5 to 4
    // rules out truncation.
    parseRackString("c=2.5;or=3.5;au=0.5;on=0.49", s);
    EXPECT_EQ(s.compType, 2); // halves to even, as the parameters round
    EXPECT_EQ(s.order, 4);
    EXPECT_TRUE(s.eq.autoGain); // a switch is on from 0.5
    EXPECT_FALSE(s.rackOn);
}

} // namespace
} // namespace quorvane::mix

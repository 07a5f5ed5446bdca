/*
 * Pins down the text form of the rack parameters: semicolon-separated key=value pairs, where a
 * band's value is a comma-separated list. makeRackString writes the text from the parameters and
 * applyRackString sets parameters from it; the round trip feeds one into the other across two
 * processors. Further cases apply partial or malformed text, and the last one reads the parameters
 * back as a settings struct.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

TEST(RackStringParameters, FreshInstanceWritesTheDefaults)
{
    ProcessorHarness h;
    // No band entries appear, because the bands of a fresh instance are off.
    EXPECT_EQ(h.processor->makeRackString(),
              "on=0.00;eq=0.00;au=0.00;eo=0.00;c=0.00;ca=40.00;cs=50.00;cm=100.00;tp=0.00;dr=0.00;or=0.00;"
              "gs=100.00;ph=0.00;rs=1.00;da=10.00;dl=150.00");
}

TEST(RackStringParameters, RoundTripsThroughTheParameterTree)
{
    ProcessorHarness a;
    const std::pair<const char*, double> values[] = {
        {"rackOn", 1},     {"eqType", 3},    {"eqAuto", 1},      {"eqOut", -7.3},  {"eqScale", 150},
        {"eqPhase", 2},    {"eqRes", 3},     {"eqAtk", 4.7},     {"eqRel", 1234},  {"compType", 4},
        {"compAmt", 12},   {"compSpeed", 3}, {"compMix", 55},    {"rackTape", 61}, {"rackDrift", 9},
        {"rackOrder", 23}, {"b1On", 1},      {"b1Type", 7},      {"b1Hz", 57.3},   {"b1Gain", -12.34},
        {"b1Q", 3.217},    {"b1Slope", 8},   {"b1St", 4},        {"b1Dyn", 1},     {"b1Range", 17.5},
        {"b1Thr", -44.4},  {"b24On", 1},     {"b24Hz", 19999.9}, {"b9Gain", 9}};
    for (const auto& [id, v] : values)
        a.set(id, v);
    const auto text = a.processor->makeRackString();
    // The ten values run On, Type, Hz, Gain, Q, Slope, St, Dyn, Range, Thr. b24 follows b1
    // directly because the bands between them are off.
    EXPECT_TRUE(text.contains(";b1=1.000,7.000,57.300,-12.340,3.217,8.000,4.000,1.000,17.500,-44.400;b24="))
        << text;
    EXPECT_FALSE(text.contains("b9=")); // a band that is off is not written

    ProcessorHarness b;
    b.set("b5On", 1); // cleared by the string's "eq" key
    b.processor->applyRackString(text);
    EXPECT_EQ(b.processor->makeRackString(), text);
    EXPECT_FLOAT_EQ(b.get("b5On"), 0);
    EXPECT_FLOAT_EQ(b.get("b9Gain"), 0); // off bands keep their own values
}

TEST(RackStringParameters, EqAndOneBandLeaveOnlyThatBandOn)
{
    ProcessorHarness h;
    for (int band = 1; band <= 24; ++band)
    {
        h.set("b" + juce::String(band) + "On", 1);
        h.set("b" + juce::String(band) + "Dyn", 1);
    }
    h.set("b2Gain", 4);
    h.set("b2Type", 3);
    h.set("eqScale", 40);
    // The eq key switches the bands and their Dyn off and puts eqScale back to 100. b2 then sets
    // On, Type and Hz from its three values; fields past the end of the list keep theirs, so the
    // gain stays 4.
    h.processor->applyRackString("eq=1;b2=1,0,800");
    for (int band = 1; band <= 24; ++band)
    {
        EXPECT_FLOAT_EQ(h.get("b" + juce::String(band) + "On"), band == 2 ? 1 : 0) << band;
        EXPECT_FLOAT_EQ(h.get("b" + juce::String(band) + "Dyn"), 0) << band;
    }
    EXPECT_FLOAT_EQ(h.get("eqType"), 1);
    EXPECT_FLOAT_EQ(h.get("eqScale"), 100);
    EXPECT_FLOAT_EQ(h.get("b2Type"), 0);
    EXPECT_NEAR(h.get("b2Hz"), 800, 0.01);
    EXPECT_FLOAT_EQ(h.get("b2Gain"), 4);
}

TEST(RackStringParameters, ValuesAreClampedSnappedAndHostNotified)
{
    ProcessorHarness h;
    struct Spy : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } spy;
    h.processor->addListener(&spy);
    // 2.6 rounds to 3, 99 stops at 23, 1e9 at 100 and -5 at 0, and 3.04 snaps to 3.0. Bands 25 and
    // 0 are outside 1 to 24, b05 reads as band 5, and an "on" without a value changes nothing.
    h.processor->applyRackString("c=2.6;or=99;ca=1e9;cs=-5;eo=3.04;b25=1;b0=1;b05=1,4;on;x=1");
    h.processor->removeListener(&spy);
    EXPECT_FLOAT_EQ(h.get("compType"), 3);
    EXPECT_FLOAT_EQ(h.get("rackOrder"), 23);
    EXPECT_FLOAT_EQ(h.get("compAmt"), 100);
    EXPECT_FLOAT_EQ(h.get("compSpeed"), 0);
    EXPECT_NEAR(h.get("eqOut"), 3.0, 1e-4);
    EXPECT_FLOAT_EQ(h.get("b5On"), 1);
    EXPECT_FLOAT_EQ(h.get("b5Type"), 4);
    EXPECT_FLOAT_EQ(h.get("rackOn"), 0);
    // Seven parameters move away from their defaults: the five rack values, b5On and b5Type.
    EXPECT_GE(spy.changes, 7);
}

TEST(RackStringParameters, SettingsSnapshotFollowsTheParameters)
{
    ProcessorHarness h;
    h.set("rackOn", 1);
    h.set("compType", 2);
    h.set("rackOrder", 17);
    h.set("b24On", 1);
    h.set("b24Slope", 6);
    h.set("b3Thr", -12.5);
    h.processor->setSoloBandOnMessageThread(5);
    const auto s = h.processor->getRackSettings();
    EXPECT_TRUE(s.rackOn);
    EXPECT_EQ(s.compType, 2);
    EXPECT_EQ(s.order, 17);
    // The array counts from 0, so b24 is bands[23] and b3 is bands[2], while soloBand keeps the
    // number it was given.
    EXPECT_TRUE(s.eq.bands[23].on);
    EXPECT_EQ(s.eq.bands[23].slope, 6);
    EXPECT_FLOAT_EQ(s.eq.bands[2].thresholdDb, -12.5f);
    EXPECT_EQ(s.eq.soloBand, 5);
    EXPECT_FLOAT_EQ(s.eq.dynReleaseMs, h.get("eqRel"));
}

} // namespace
} // namespace quorvane

/*
 * Pins down the processor's parameter list as a host sees it: ids, names, version hints, ranges,
 * defaults, choice lists and order. The expected order is the fixed table, then 24 bands of 10
 * parameters, then the tail table, and the tests work out positions from the table sizes, so a new
 * parameter needs its row in the right place. expectParam compares one parameter with one row,
 * while the later tests look parameters up by id to check choice texts, skewed ranges, defaults
 * and the handling of set values.
 */
#include "processor/ParameterLayout.h"
#include "mix/dsp/RackTables.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

// One expected parameter, with its values in the units a user sees, not in the normalised 0 to 1
// of the host.
struct ParamCase
{
    const char* id;
    // 1 for the core parameters and 2 for the rack's. JUCE uses this hint to keep the parameter
    // order of Audio Units stable when parameters are added.
    int version;
    const char* name;
    // For a choice the range is its index, so the end is one less than the number of choices, as
    // with 0 to 8 for the nine FX modes.
    float start, end, interval;
    float defaultValue;
    int numChoices; // 0 for float, bool and int parameters
};

// Core parameters and the rack parameters around the bands, as hosts store them.
const ParamCase fixedCases[] = {
    {"intensity", 1, "Intensity", 0, 100, 1, 35, 0},
    {"mix", 1, "Mix", 0, 100, 1, 100, 0},
    {"out", 1, "Output", -18, 6, 0.5f, 0, 0},
    {"dry", 1, "A/B Dry", 0, 1, 1, 0, 0},
    {"seqRun", 1, "Sequencer Run", 0, 1, 1, 0, 0},
    {"seqRate", 1, "Sequencer Rate", 0, 2, 1, 1, 3},
    {"tempo", 1, "Tempo (no host)", 60, 180, 1, 140, 0},
    {"loopOn", 1, "Loop On", 0, 1, 1, 1, 0},
    {"fxMode", 1, "FX Mode", 0, 8, 1, 0, 9},
    {"hiss", 1, "Hiss", 0, 100, 1, 100, 0},
    {"loopLevel", 1, "Loop Level", -30, 6, 0.5f, 0, 0},
    {"transpose", 1, "Transpose", -12, 12, 1, 0, 0},
    {"rackOn", 2, "Mix Rack On", 0, 1, 1, 0, 0},
    {"eqType", 2, "EQ Model", 0, 4, 1, 0, 5},
    {"eqAuto", 2, "EQ Auto Gain", 0, 1, 1, 0, 0},
    {"eqOut", 2, "EQ Output", -18, 18, 0.1f, 0, 0},
    {"eqScale", 2, "EQ Gain Scale", -100, 200, 1, 100, 0},
    {"eqPhase", 2, "EQ Phase Mode", 0, 2, 1, 0, 3},
    {"eqRes", 2, "EQ Linear Phase Resolution", 0, 3, 1, 1, 4},
    {"eqAtk", 2, "EQ Dynamic Attack", 0.1f, 200, 0.1f, 10, 0},
    {"eqRel", 2, "EQ Dynamic Release", 5, 3000, 1, 150, 0},
};

// The parameters that follow the last band, matched from the end of the list.
const ParamCase tailCases[] = {
    {"compType", 2, "Comp Type", 0, 4, 1, 0, 5},      {"compAmt", 2, "Comp Amount", 0, 100, 1, 40, 0},
    {"compSpeed", 2, "Comp Speed", 0, 100, 1, 50, 0}, {"compMix", 2, "Comp Mix", 0, 100, 1, 100, 0},
    {"rackTape", 2, "Tape", 0, 100, 1, 0, 0},         {"rackDrift", 2, "Drift", 0, 100, 1, 0, 0},
    {"rackOrder", 2, "Rack Order", 0, 23, 1, 0, 0},
};

class ParameterLayoutTest : public ::testing::Test
{
protected:
    // GoogleTest builds the fixture anew for each test, so values set in one test do not reach
    // another.
    test::ProcessorHarness harness;

    const juce::Array<juce::AudioProcessorParameter*>& params() const
    {
        return harness.processor->getParameters();
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this helper alone, so
    // the caller's loop goes on to the next parameter.
    static void expectParam(juce::AudioProcessorParameter* raw, const ParamCase& c)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(raw);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->getParameterID(), c.id);
        EXPECT_EQ(p->getVersionHint(), c.version) << c.id;
        EXPECT_EQ(p->getName(100), c.name) << c.id;
        const auto& r = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(r.start, c.start) << c.id;
        EXPECT_FLOAT_EQ(r.end, c.end) << c.id;
        EXPECT_FLOAT_EQ(r.interval, c.interval) << c.id;
        // getDefaultValue is normalised, so it is taken back through the range before it is
        // compared.
        EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), c.defaultValue) << c.id;
        // A row with 0 choices says nothing about the class of the parameter, so the cast is tried
        // for the others alone.
        if (c.numChoices > 0)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*>(p);
            ASSERT_NE(choice, nullptr) << c.id;
            EXPECT_EQ(choice->choices.size(), c.numChoices) << c.id;
        }
    }
};

TEST_F(ParameterLayoutTest, HoldsTheCoreAndRackParametersInOrder)
{
    // Asserted first, because the indices below rely on the total.
    ASSERT_EQ(params().size(), numParameters);
    const int numFixed = (int)std::size(fixedCases);
    for (int i = 0; i < numFixed; ++i)
        expectParam(params()[i], fixedCases[i]);

    const int tailStart = numParameters - (int)std::size(tailCases);
    // 21 fixed parameters and 24 * 10 for the bands put the tail at 261. With its 7 rows the list
    // has 268 parameters.
    EXPECT_EQ(tailStart, numFixed + 240);
    for (int i = 0; i < (int)std::size(tailCases); ++i)
        expectParam(params()[tailStart + i], tailCases[i]);
}

TEST_F(ParameterLayoutTest, BandParametersRunFromBandOneToTwentyFour)
{
    const char* names[] = {"On",    "Type",   "Freq",    "Gain",          "Q",
                           "Slope", "Stereo", "Dynamic", "Dynamic Range", "Threshold"};
    // Starts behind the fixed table and runs on through both loops without a reset, so a band with
    // a field too many or too few shifts the ones after it and fails them.
    int index = (int)std::size(fixedCases);
    for (int band = 1; band <= 24; ++band)
        for (int field = 0; field < 10; ++field, ++index)
        {
            auto* p = dynamic_cast<juce::RangedAudioParameter*>(params()[index]);
            ASSERT_NE(p, nullptr);
            // The id uses a short suffix and the name a full word: the third field of band 24 is
            // "b24Hz" and "EQ Band 24 Freq".
            EXPECT_EQ(p->getParameterID(), "b" + juce::String(band) + bandIdSuffixes[field]);
            EXPECT_EQ(p->getName(100), "EQ Band " + juce::String(band) + " " + names[field]);
            EXPECT_EQ(p->getVersionHint(), 2);
        }

    // The loop above checks ids, names and hints. This also checks the ranges and defaults, on the
    // last band.
    const ParamCase band24[] = {
        {"b24On", 2, "EQ Band 24 On", 0, 1, 1, 0, 0},
        {"b24Type", 2, "EQ Band 24 Type", 0, 9, 1, 0, 10},
        {"b24Hz", 2, "EQ Band 24 Freq", 10, 22000, 0.1f, 1000, 0},
        {"b24Gain", 2, "EQ Band 24 Gain", -30, 30, 0.01f, 0, 0},
        {"b24Q", 2, "EQ Band 24 Q", 0.1f, 18, 0.001f, 1, 0},
        {"b24Slope", 2, "EQ Band 24 Slope", 0, 8, 1, 1, 9},
        {"b24St", 2, "EQ Band 24 Stereo", 0, 4, 1, 0, 5},
        {"b24Dyn", 2, "EQ Band 24 Dynamic", 0, 1, 1, 0, 0},
        {"b24Range", 2, "EQ Band 24 Dynamic Range", -30, 30, 0.01f, -6, 0},
        {"b24Thr", 2, "EQ Band 24 Threshold", -60, 0, 0.1f, -30, 0},
    };
    // 21 + 230 = 251, so band 24 ends at 260, right before the tail.
    const int firstOf24 = (int)std::size(fixedCases) + 23 * 10;
    for (int i = 0; i < 10; ++i)
        expectParam(params()[firstOf24 + i], band24[i]);
}

// The host, the panel and the rack read one set of texts: the choice lists are the rack's name tables.
TEST_F(ParameterLayoutTest, RackChoiceListsAreTheRacksNameTables)
{
    // Pairs a choice parameter with the function that names its entries and with the number of
    // entries.
    struct ChoiceCase
    {
        const char* id;
        const char* (*name)(int) noexcept;
        int count;
    };
    const ChoiceCase cases[] = {
        {"eqType", mix::eqModelName, mix::numEqModels},
        {"eqPhase", mix::phaseModeName, mix::numPhaseModes},
        {"eqRes", mix::resolutionName, mix::numResolutions},
        {"compType", mix::compModelName, mix::numCompModels},
        {"b1Type", mix::bandTypeName, mix::numBandTypes},
        {"b17Slope", mix::slopeName, mix::numSlopes},
        {"b24St", mix::stereoModeName, mix::numStereoModes},
    };
    for (const auto& c : cases)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(
            harness.processor->getParameterTree().getParameter(c.id));
        ASSERT_NE(choice, nullptr) << c.id;
        // Asserted, so that the loop below does not read past the end of the shorter list.
        ASSERT_EQ(choice->choices.size(), c.count) << c.id;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(choice->choices[i], juce::String(c.name(i))) << c.id << " " << i;
    }
}

TEST_F(ParameterLayoutTest, SkewedRangesCentreOnTheirStatedValues)
{
    struct SkewCase
    {
        const char* id;
        float centre;
        // A skew follows from the centre: log(0.5) / log((centre - start) / (end - start)). For
        // 630 in 10..22000 that is 0.6931 / 3.5686, or 0.19423.
        float skew; // 0 when only the centre is checked
    };
    const SkewCase cases[] = {
        {"b1Hz", 630, 0.19423f}, {"b7Q", 1.0f, 0.23181f}, {"eqAtk", 10, 0}, {"eqRel", 150, 0}};
    for (const auto& c : cases)
    {
        auto* p = harness.processor->getParameterTree().getParameter(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        const auto& range = p->getNormalisableRange();
        // The tolerance is a thousandth of the centre, so 0.63 at 630 and 0.001 at 1.
        EXPECT_NEAR(range.convertFrom0to1(0.5f), c.centre, c.centre * 1e-3f) << c.id;
        if (c.skew > 0)
        {
            EXPECT_NEAR(range.skew, c.skew, 1e-5f) << c.id;
        }
    }
}

TEST_F(ParameterLayoutTest, FreshInstanceReportsItsDefaults)
{
    // Read back in real units, so this also shows that a new processor starts from the defaults in
    // the layout.
    EXPECT_EQ(harness.get("intensity"), 35.0f);
    EXPECT_EQ(harness.get("mix"), 100.0f);
    EXPECT_EQ(harness.get("tempo"), 140.0f);
    EXPECT_EQ(harness.get("loopOn"), 1.0f);
    EXPECT_EQ(harness.get("hiss"), 100.0f);
    EXPECT_EQ(harness.get("fxMode"), 0.0f);
    EXPECT_EQ(harness.get("seqRate"), 1.0f);

    // Position 8 is fxMode, the ninth row of the fixed table.
    auto* mode = dynamic_cast<juce::AudioParameterChoice*>(params()[8]);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->choices[5], "BEAT QUORVANE");
}

TEST_F(ParameterLayoutTest, SetParameterValueSnapsClampsAndIgnoresUnknownIds)
{
    // The interval of 1 rounds 42.4 to 42, and the range of the output parameter stops 99 at its
    // end, 6.
    harness.set("intensity", 42.4);
    EXPECT_EQ(harness.get("intensity"), 42.0f);
    harness.set("out", 99.0);
    EXPECT_EQ(harness.get("out"), 6.0f);
    harness.set("fxMode", 8);
    EXPECT_EQ(harness.get("fxMode"), 8.0f);
    // An unknown id must pass without effect and must not create a parameter, so the lookup that
    // follows still gives null.
    harness.set("noSuchParameter", 1.0);
    EXPECT_EQ(harness.processor->getRawParameter("noSuchParameter"), nullptr);
}

} // namespace
} // namespace quorvane

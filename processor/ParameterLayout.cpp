/*
 * Builds the plug-in's full parameter list for JUCE's value tree state. createParameterLayout
 * passes one layout through the group functions, which use the small add helpers to create
 * NaN-rejecting parameters with an ID, version hint, range and default. The result holds 268
 * parameters: 12 core, 9 EQ, 24 bands of 10, and 7 for the rest of the rack. IDs are what saved
 * state and lookups go by, so renaming one cuts it off from stored values.
 */
#include "ParameterLayout.h"

#include "FiniteParameter.h"
#include "FxModes.h"
#include "mix/dsp/RackTables.h"

namespace quorvane
{

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// JUCE's version hints. Audio Unit builds sort parameters by hint first, so the rack's come after
// the core ones whatever their IDs.
constexpr int coreVersion = 1;
constexpr int rackVersion = 2;

juce::NormalisableRange<float> range(float start, float end, float step)
{
    return {start, end, step};
}

// Skews the range so that centre sits at the normalised value 0.5; centre must lie strictly
// between start and end. For 10 to 22000 with centre 630 the skew is about 0.19, which puts 1000
// at about 0.55.
juce::NormalisableRange<float> centredRange(float start, float end, float step, float centre)
{
    juce::NormalisableRange<float> r(start, end, step);
    r.setSkewForCentre(centre);
    return r;
}

void addFloat(Layout& layout, const juce::String& id, int version, const juce::String& name,
              juce::NormalisableRange<float> r, float defaultValue)
{
    // The layout takes ownership through the pointer, so the parameter never moves. That matters
    // because its range's lambdas capture its address.
    layout.add(std::make_unique<FiniteFloatParameter>(juce::ParameterID{id, version}, name, r, defaultValue));
}

void addBool(Layout& layout, const juce::String& id, int version, const juce::String& name, bool defaultValue)
{
    layout.add(std::make_unique<FiniteBoolParameter>(juce::ParameterID{id, version}, name, defaultValue));
}

void addChoice(Layout& layout, const juce::String& id, int version, const juce::String& name,
               const juce::StringArray& choices, int defaultIndex)
{
    layout.add(
        std::make_unique<FiniteChoiceParameter>(juce::ParameterID{id, version}, name, choices, defaultIndex));
}

void addInt(Layout& layout, const juce::String& id, int version, const juce::String& name, int lo, int hi,
            int defaultValue)
{
    layout.add(
        std::make_unique<FiniteIntParameter>(juce::ParameterID{id, version}, name, lo, hi, defaultValue));
}

// A choice list in the rack's own name table, so the DSP, the panel and the host read one set of texts.
juce::StringArray names(const char* (*lookUp)(int) noexcept, int count)
{
    juce::StringArray list;
    for (int i = 0; i < count; ++i)
        list.add(lookUp(i));
    return list;
}

void addCoreParameters(Layout& layout)
{
    const int v = coreVersion;
    addFloat(layout, paramId::intensity, v, "Intensity", range(0, 100, 1), 35);
    addFloat(layout, paramId::mix, v, "Mix", range(0, 100, 1), 100);
    addFloat(layout, paramId::out, v, "Output", range(-18, 6, 0.5f), 0);
    addBool(layout, paramId::dry, v, "A/B Dry", false);
    addBool(layout, paramId::seqRun, v, "Sequencer Run", false);
    addChoice(layout, paramId::seqRate, v, "Sequencer Rate", {"1/4", "1/8", "1/16"}, 1);
    addFloat(layout, paramId::tempo, v, "Tempo (no host)", range(60, 180, 1), 140);
    addBool(layout, paramId::loopOn, v, "Loop On", true);
    // The index is the mode number itself, so the order of fxModeNames must match the constants in
    // FxModes.h; 0 is STUDIO.
    addChoice(layout, paramId::fxMode, v, "FX Mode", juce::StringArray(fxModeNames, fxModeCount), 0);
    addFloat(layout, paramId::hiss, v, "Hiss", range(0, 100, 1), 100);
    addFloat(layout, paramId::loopLevel, v, "Loop Level", range(-30, 6, 0.5f), 0);
    addInt(layout, paramId::transpose, v, "Transpose", -12, 12, 0);
}

void addEqParameters(Layout& layout)
{
    const int v = rackVersion;
    addBool(layout, "rackOn", v, "Mix Rack On", false);
    addChoice(layout, "eqType", v, "EQ Model", names(mix::eqModelName, mix::numEqModels), 0);
    addBool(layout, "eqAuto", v, "EQ Auto Gain", false);
    addFloat(layout, "eqOut", v, "EQ Output", range(-18, 18, 0.1f), 0);
    addFloat(layout, "eqScale", v, "EQ Gain Scale", range(-100, 200, 1), 100);
    addChoice(layout, "eqPhase", v, "EQ Phase Mode", names(mix::phaseModeName, mix::numPhaseModes), 0);
    addChoice(layout, "eqRes", v, "EQ Linear Phase Resolution",
              names(mix::resolutionName, mix::numResolutions), 1);
    // The default equals the centre here and for the release, so both controls start at their
    // midpoint.
    addFloat(layout, "eqAtk", v, "EQ Dynamic Attack", centredRange(0.1f, 200, 0.1f, 10), 10);
    addFloat(layout, "eqRel", v, "EQ Dynamic Release", centredRange(5, 3000, 1, 150), 150);
}

// Adds the ten parameters of one band, numbered from 1 as in the visible name, such as "EQ Band 3
// Freq". The field numbers 0 to 9 index bandIdSuffixes, so their meaning here and the order of
// that table must stay in step.
void addBandParameters(Layout& layout, int band)
{
    const int v = rackVersion;
    const auto id = [band](int field) { return bandParameterId(band, field); };
    const auto name = [band](const char* suffix) { return "EQ Band " + juce::String(band) + " " + suffix; };

    addBool(layout, id(0), v, name("On"), false);
    addChoice(layout, id(1), v, name("Type"), names(mix::bandTypeName, mix::numBandTypes), 0);
    addFloat(layout, id(2), v, name("Freq"), centredRange(10, 22000, 0.1f, 630), 1000);
    addFloat(layout, id(3), v, name("Gain"), range(-30, 30, 0.01f), 0);
    addFloat(layout, id(4), v, name("Q"), centredRange(0.1f, 18, 0.001f, 1.0f), 1.0f);
    addChoice(layout, id(5), v, name("Slope"), names(mix::slopeName, mix::numSlopes), 1);
    addChoice(layout, id(6), v, name("Stereo"), names(mix::stereoModeName, mix::numStereoModes), 0);
    addBool(layout, id(7), v, name("Dynamic"), false);
    addFloat(layout, id(8), v, name("Dynamic Range"), range(-30, 30, 0.01f), -6);
    addFloat(layout, id(9), v, name("Threshold"), range(-60, 0, 0.1f), -30);
}

void addRackTailParameters(Layout& layout)
{
    const int v = rackVersion;
    addChoice(layout, "compType", v, "Comp Type", names(mix::compModelName, mix::numCompModels), 0);
    addFloat(layout, "compAmt", v, "Comp Amount", range(0, 100, 1), 40);
    addFloat(layout, "compSpeed", v, "Comp Speed", range(0, 100, 1), 50);
    addFloat(layout, "compMix", v, "Comp Mix", range(0, 100, 1), 100);
    addFloat(layout, "rackTape", v, "Tape", range(0, 100, 1), 0);
    addFloat(layout, "rackDrift", v, "Drift", range(0, 100, 1), 0);
    // Both ends are included, so this takes 24 values.
    addInt(layout, "rackOrder", v, "Rack Order", 0, 23, 0);
}
} // namespace

// A field outside 0 to 9 is clamped, so the table is never read out of bounds, but 12 yields the
// same ID as 9. The band number is used as given.
juce::String bandParameterId(int band, int field)
{
    return "b" + juce::String(band) + bandIdSuffixes[juce::jlimit(0, 9, field)];
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;
    // JUCE adds the parameters to the processor in this order, so moving a group shifts the index
    // of those after it.
    addCoreParameters(layout);
    addEqParameters(layout);
    for (int band = 1; band <= 24; ++band)
        addBandParameters(layout, band);
    addRackTailParameters(layout);
    return layout;
}

} // namespace quorvane

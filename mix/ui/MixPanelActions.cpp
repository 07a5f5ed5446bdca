/*
 * Carries out the page's clicks: each handler writes parameters, a rack string or the solo band to
 * the processor and then refreshes what is shown. The selected band lives in graph.selectedBand,
 * and the actions here that clear it also call graph.onBandSelected(-1) if a callback is set. One
 * set of strip controls serves whichever band is being edited, so bindBandStrip rebuilds their
 * attachments on every change of band. Replacing the whole rack clears the solo before the new
 * rack goes in.
 */
#include "MixPanel.h"

#include "mix/dsp/RackTables.h"
#include "presets/model/PresetFile.h"
#include "visuals/ThemePalette.h"

namespace quorvane::mix
{

void MixPanel::modelClicked(const juce::String& paramId, int index)
{
    setParam(paramId, (float)index);
    // Index 0 is the off choice and leaves the rack switch alone. Any other model also turns the
    // rack on, or the choice would not be heard.
    if (index > 0 && !onButton.getToggleState())
        setParam("rackOn", 1.0f);
    syncModels();
}

void MixPanel::applyVibe(int index)
{
    // The clamp keeps the index inside the six vibes: -1 gives the first and 9 the last.
    const auto& vibe = vibes()[(size_t)juce::jlimit(0, 5, index)];
    processor.setSoloBandOnMessageThread(-1);
    processor.applyRackString(vibe.rack);
    statusText = juce::String(vibe.name) + ": " + vibe.description;
    graph.selectedBand = -1;
    if (graph.onBandSelected)
        graph.onBandSelected(-1);
    graph.repaint();
    repaint();
}

void MixPanel::randomRack()
{
    const auto rack = randomRackString(random);
    processor.setSoloBandOnMessageThread(-1);
    processor.applyRackString(rack);
    graph.selectedBand = -1;
    if (graph.onBandSelected)
        graph.onBandSelected(-1);
    graph.repaint();
    statusText = "QUORVANED: new rack. Like it? Hit KEEP";
    // Zero starts the cube's turn from its beginning; a negative spin draws it at rest.
    spin = 0.0f;
    repaint();
}

void MixPanel::keepRack()
{
    // The name holds month, day and time down to the second, so two keeps within the same second
    // get the same name.
    const auto name = "MIX " + juce::Time::getCurrentTime().formatted("%m%d %H%M%S");
    auto preset = processor.capturePreset(name);
    if (preset.rack.isEmpty())
        preset.rack = processor.makeRackString();
    const bool ok = savePreset(preset);
    statusText =
        ok ? "Saved to MY PRESETS as " + name : "Couldn't save the preset (is the Music folder writable?)";
    repaint();
}

void MixPanel::phaseChanged()
{
    syncModels();
}

void MixPanel::closeClicked()
{
    if (onClose)
        onClose();
}

void MixPanel::bindBandStrip(int b)
{
    // The old attachments must go before new ones are made. A new attachment moves its control to
    // the new band's value, and an old one still listening would write that value into the
    // previous band.
    stripFreq.reset();
    stripGain.reset();
    stripQ.reset();
    stripThreshold.reset();
    stripRange.reset();
    stripType.reset();
    stripSlope.reset();
    stripStereo.reset();
    for (juce::Component* c : std::initializer_list<juce::Component*>{
             &typeBox, &freqBar, &gainBar, &qBar, &slopeBox, &stereoBox, &soloButton, &removeBandButton,
             &dynButton, &thresholdBar, &rangeBar})
        c->setVisible(b >= 0);
    stripBand = b;
    if (b >= 0)
    {
        auto& tree = processor.getParameterTree();
        // Bands count from 0 here and from 1 in parameter ids: band 0 binds "b1Hz", "b1Gain" and
        // so on.
        const auto n = "b" + juce::String(b + 1);
        stripType = std::make_unique<ComboAttachment>(tree, n + "Type", typeBox);
        stripFreq = std::make_unique<SliderAttachment>(tree, n + "Hz", freqBar);
        stripGain = std::make_unique<SliderAttachment>(tree, n + "Gain", gainBar);
        stripQ = std::make_unique<SliderAttachment>(tree, n + "Q", qBar);
        stripSlope = std::make_unique<ComboAttachment>(tree, n + "Slope", slopeBox);
        stripStereo = std::make_unique<ComboAttachment>(tree, n + "St", stereoBox);
        stripThreshold = std::make_unique<SliderAttachment>(tree, n + "Thr", thresholdBar);
        stripRange = std::make_unique<SliderAttachment>(tree, n + "Range", rangeBar);
        // The attachments put the parameters' own texts in: the strip's take their place again.
        setStripFormatters();
        for (auto* bar : {&freqBar, &gainBar, &qBar, &thresholdBar, &rangeBar})
        {
            // Changing the formatter does not refresh the text already shown, so each bar is asked
            // to rebuild it.
            bar->updateText();
            bar->setColour(juce::Slider::trackColourId, bandColour(b).withAlpha((juce::uint8)115));
        }
        // Without a notification this only shows the state; it does not act as a click on SOLO.
        soloButton.setToggleState(processor.getSoloBand() == b, juce::dontSendNotification);
    }
    updateStripControls();
    repaint();
}

void MixPanel::modelNeeded()
{
    setParam("eqType", (float)eqTube);
}

void MixPanel::setStatusFromGraph(const juce::String& message)
{
    statusText = message;
    repaint();
}

void MixPanel::addBandClicked()
{
    graph.addBand(1000.0f, 0.0f);
}

void MixPanel::removeSelectedBand()
{
    if (graph.selectedBand < 0)
        return;
    // The band is switched off first, because the index this needs is cleared below.
    graph.setBandParam(graph.selectedBand, "On", 0.0f);
    processor.setSoloBandOnMessageThread(-1);
    graph.selectedBand = -1;
    if (graph.onBandSelected)
        graph.onBandSelected(-1);
    graph.repaint();
}

void MixPanel::soloClicked()
{
    processor.setSoloBandOnMessageThread(soloButton.getToggleState() ? graph.selectedBand : -1);
}

void MixPanel::toggleStripDynamic()
{
    if (stripBand < 0)
        return;
    auto* param = processor.getParameterTree().getParameter("b" + juce::String(stripBand + 1) + "Dyn");
    if (param == nullptr)
        return;
    const bool wasOn = juce::roundToInt(paramValue("b" + juce::String(stripBand + 1) + "Dyn")) > 0;
    // The gesture pair lets the host record the switch as one edit. setValueNotifyingHost takes a
    // normalised value, hence the conversion.
    param->beginChangeGesture();
    param->setValueNotifyingHost(param->convertTo0to1(wasOn ? 0.0f : 1.0f));
    param->endChangeGesture();
    updateStripControls();
}

// The band strip's value texts.
void MixPanel::setStripFormatters()
{
    freqBar.textFromValueFunction = [](double v) { return hzText((float)v); };
    // Only the plus sign is added by hand, as a negative number brings its own: 3.5 reads "+3.5
    // dB" and -2 reads "-2.0 dB".
    gainBar.textFromValueFunction = [](double v)
    { return (v >= 0.0 ? "+" : "") + juce::String(v, 1) + " dB"; };
    qBar.textFromValueFunction = [](double v) { return "Q " + juce::String(v, 2); };
    thresholdBar.textFromValueFunction = [](double v) { return "THR " + juce::String((float)v); };
    rangeBar.textFromValueFunction = [](double v)
    { return "RNG " + juce::String(v >= 0.0 ? "+" : "") + juce::String(v, 1); };
}

} // namespace quorvane::mix

#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The "WHAT'S LIT" panel: the effects the cube position switched on and how strongly, and a bar per
// effect that a drag overrides. The editor timer copies the snapshot's configurations into it and
// repaints it on a change; a drag edits the own copy at once and sends the level command.
class LitMeters : public juce::Component
{
public:
    // Where everything sits, the same for painting and dragging.
    struct Layout
    {
        float headerH, chipTop, chipH, chipRowH, barsTop, barW, inset, barH, labelTop, labelH;
        int bars;
    };

    explicit LitMeters(QuorvaneProcessor& p) : processor(&p) {}

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override { setBar(e); }
    void mouseDrag(const juce::MouseEvent& e) override { setBar(e); }

    Layout layout() const;
    void setBar(const juce::MouseEvent& e);

    QuorvaneProcessor* processor;
    CubeFxConfig cubeFxConfig;
    ModeLayerConfig modeLayerConfig;
    MoreFxConfig moreFxConfig;
    bool moreFx = false;
    int dragBar = -1;
    int seenThemeChangeCount = 0;

private:
    void paintPanel(juce::Graphics& g, const Layout& l, const FxSlot* slots);
    void paintChips(juce::Graphics& g, const Layout& l);
    void paintBar(juce::Graphics& g, const Layout& l, int i, const FxSlot& slot);
    void paintLabel(juce::Graphics& g, const Layout& l, int i, const FxSlot& slot, juce::Colour c);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LitMeters)
};

} // namespace quorvane

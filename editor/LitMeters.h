#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The "WHAT'S LIT" panel: the effects the cube position switched on and how strongly. The editor
// timer copies the snapshot's configurations into it and repaints it on a change.
class LitMeters : public juce::Component
{
public:
    explicit LitMeters(QuorvaneProcessor& p) : processor(&p) {}

    void paint(juce::Graphics& g) override;

    QuorvaneProcessor* processor;
    CubeFxConfig cubeFxConfig;
    ModeLayerConfig modeLayerConfig;
    MoreFxConfig moreFxConfig;
    bool moreFx = false;
    int dragBar = -1;
    int seenThemeChangeCount = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LitMeters)
};

} // namespace quorvane

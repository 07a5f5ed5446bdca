#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The vocal chain's page of the editor, shown in VOCAL CHAIN mode. This stand-in holds its MIX RACK
// pill only.
class VocalView : public juce::Component, public juce::Timer
{
public:
    explicit VocalView(QuorvaneProcessor& processor);
    ~VocalView() override;

    void applyThemeColours();
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override {}

    // Called on a click in the MIX RACK pill.
    std::function<void()> onMixRack;
    juce::TextButton mixRackPill{"MIX RACK"};

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VocalView)
};

} // namespace quorvane

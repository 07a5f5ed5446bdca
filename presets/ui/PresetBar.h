#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The preset bar in the editor's header. This stand-in shows the current preset's name.
class PresetBar : public juce::Component, public juce::Timer
{
public:
    explicit PresetBar(QuorvaneProcessor& processor);
    ~PresetBar() override;

    // Puts the processor's current preset name on the bar.
    void refresh();
    void applyThemeColours();
    void resized() override;
    void timerCallback() override {}

    juce::TextButton nameButton;

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace quorvane

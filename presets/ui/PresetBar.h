#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

class QuorvaneProcessor;

// The bar above the cube with the current preset's name. Until the preset library arrives it
// shows nothing and its hooks do nothing.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar(QuorvaneProcessor& processor);

    // Shows the processor's current preset; the editor calls it after every load or restore.
    void refresh();
    // Takes the current palette's colours.
    void applyThemeColours();

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace quorvane

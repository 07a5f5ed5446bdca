#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The panel that shows the detected key and the transpose. The editor timer sets shownKey and
// shownTranspose; -2 and -99 match no real value, so the first tick repaints.
class KeyBox : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit KeyBox(QuorvaneProcessor& processor);

    void applyColours();
    void paint(juce::Graphics& g) override;
    void resized() override;

    QuorvaneProcessor* processor;
    juce::TextButton downButton{"-"};
    juce::TextButton upButton{"+"};
    juce::TextButton pickButton{"PICK KEY"};
    int shownKey = -2;
    int shownTranspose = -99;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyBox)
};

// Runs the key detector on the waiting hops of the processor's key-detection feed (editor timer).
void runKeyDetection(QuorvaneProcessor& processor);

} // namespace quorvane

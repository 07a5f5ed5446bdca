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
    // Results of the PICK KEY menu: 100 + the transpose that reaches the item's key.
    static constexpr int pickResultBase = 100;

    explicit KeyBox(QuorvaneProcessor& processor);

    void applyColours();
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    // Sets "transpose" through the host-notifying interface. Message thread.
    void setTranspose(int semitones);
    void showPickKeyMenu();
    // The PICK KEY menu for a detected key and the current (rounded) transpose.
    static juce::PopupMenu buildPickKeyMenu(int detectedKey, int transpose);
    // What a menu result does (95..106 sets the transpose; anything else nothing).
    void pickKeyMenuResult(int result);

    QuorvaneProcessor* processor;
    juce::TextButton downButton{"-"};
    juce::TextButton upButton{"+"};
    juce::TextButton pickButton{"PICK KEY"};
    int shownKey = -2;
    int shownTranspose = -99;

private:
    int currentTranspose() const;
    juce::Rectangle<float> transposeNumberArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyBox)
};

// Runs the key detector on the waiting hops of the processor's key-detection feed (editor timer).
void runKeyDetection(QuorvaneProcessor& processor);

} // namespace quorvane

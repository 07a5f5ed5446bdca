#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The 16 cells of the step sequencer; the editor timer repaints it when the current step changes.
// A click on a cell opens its move menu.
class SeqRow : public juce::Component
{
public:
    static constexpr int restItem = 1;
    static constexpr int moveItemBase = 100;

    explicit SeqRow(QuorvaneProcessor& p) : processor(&p) {}

    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The step a click at x edits.
    int stepAt(float x) const;
    // REST, then the 18 moves with their descriptions.
    static juce::PopupMenu buildStepMenu();
    // What a step menu result does to the step (dismissed: nothing); the row repaints either way.
    void stepMenuResult(int step, int result);

    QuorvaneProcessor* processor;

private:
    void paintCell(juce::Graphics& g, int i, int code, bool current, juce::Rectangle<float> cell);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SeqRow)
};

} // namespace quorvane

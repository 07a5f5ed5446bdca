#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The 16 cells of the step sequencer; the editor timer repaints it when the current step changes.
class SeqRow : public juce::Component
{
public:
    explicit SeqRow(QuorvaneProcessor& p) : processor(&p) {}

    void paint(juce::Graphics& g) override;

    QuorvaneProcessor* processor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SeqRow)
};

} // namespace quorvane

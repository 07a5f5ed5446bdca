#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The plug-in's editor window on its 1080 x 860 canvas.
class QuorvaneEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int canvasWidth = 1080;
    static constexpr int canvasHeight = 860;

    explicit QuorvaneEditor(QuorvaneProcessor& p);
    ~QuorvaneEditor() override = default;

    void paint(juce::Graphics& g) override;

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvaneEditor)
};

} // namespace quorvane

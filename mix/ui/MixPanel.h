#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::mix
{

// The mix rack's panel over the whole canvas. Its "X" button calls the close callback; the panel never
// deletes itself. This stand-in holds the close button only.
class MixPanel : public juce::Component
{
public:
    MixPanel(QuorvaneProcessor& processor, std::function<void()> onClose);

    void paint(juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onClose;
    juce::TextButton closeButton{"X"};

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MixPanel)
};

} // namespace quorvane::mix

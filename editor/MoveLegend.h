#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// The card that explains the cube notation over the cube view; any click asks to close it.
class MoveLegend : public juce::Component
{
public:
    MoveLegend() = default;

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    juce::String twist;
    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MoveLegend)
};

} // namespace quorvane

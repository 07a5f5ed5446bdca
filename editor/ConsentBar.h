#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::usage
{

// The banner that asks once whether anonymous usage statistics may be sent. The owner deletes it
// after onDone; it never deletes itself.
class ConsentBar : public juce::Component
{
public:
    ConsentBar();
    ~ConsentBar() override = default;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Where the heading and the explanation go: left of the buttons' 250 pixels.
    juce::Rectangle<int> textArea() const;

    std::function<void()> onDone;
    juce::TextButton sure{"SURE"};
    juce::TextButton noThanks{"NO THANKS"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConsentBar)
};

} // namespace quorvane::usage

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane
{

// The guided tour over the whole canvas. It never deletes itself: finish calls onFinish and the editor
// removes it later. This stand-in shows only SKIP TOUR and lets every other click through.
class TourOverlay : public juce::Component, public juce::Timer
{
public:
    struct Step
    {
        juce::String title;
        juce::String text;
        std::function<juce::Rectangle<int>()> area;
        std::function<void(bool)> onStep;
    };

    TourOverlay(std::vector<Step> steps, std::function<void()> onFinish);
    ~TourOverlay() override;

    void finish();
    void styleButtons();
    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override {}

    std::vector<Step> steps;
    std::function<void()> onFinish;
    int currentStep = -1;
    float phase = 0.0f;
    juce::TextButton skipButton{"SKIP TOUR"};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TourOverlay)
};

} // namespace quorvane

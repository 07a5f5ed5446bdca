#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane
{

// The guided tour over the whole canvas: a dimmed canvas with one highlighted target, and a card with
// the step counter, title, text and BACK / NEXT / SKIP TOUR. It never deletes itself: finish calls
// onFinish and the editor removes it later. It takes every click that falls on it.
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

    void goToStep(int index);
    void finish();
    void layoutCard();
    void layoutButtons();
    juce::Rectangle<int> highlightArea() const;
    void styleButtons();

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;

    std::vector<Step> steps;
    std::function<void()> onFinish;
    int currentStep = -1;
    float phase = 0.0f;
    juce::TextLayout textLayout;
    juce::Rectangle<float> cardBounds;
    int layoutThemeCount = 0;
    juce::TextButton backButton{"BACK"};
    juce::TextButton nextButton{"NEXT"};
    juce::TextButton skipButton{"SKIP TOUR"};

private:
    bool validStep() const { return currentStep >= 0 && currentStep < (int)steps.size(); }
    void endStep();
    float textHeight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TourOverlay)
};

// Hands the keys pressed in the editor's window to the tour while it is shown: neither the overlay nor
// its buttons take the keyboard focus (the focus goes back to the host), so keys reach the window's
// top-level component instead.
class TourKeys : public juce::KeyListener
{
public:
    explicit TourKeys(std::function<TourOverlay*()> currentTour) : tour(std::move(currentTour)) {}

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override
    {
        auto* t = tour();
        return t != nullptr && t->keyPressed(key);
    }

private:
    std::function<TourOverlay*()> tour;
};

} // namespace quorvane

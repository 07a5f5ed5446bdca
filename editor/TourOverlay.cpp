#include "TourOverlay.h"

#include "services/SettingsStore.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

TourOverlay::TourOverlay(std::vector<Step> s, std::function<void()> finished)
    : steps(std::move(s)), onFinish(std::move(finished))
{
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(false);
    skipButton.setWantsKeyboardFocus(false);
    addAndMakeVisible(skipButton);
    skipButton.onClick = [this] { finish(); };
    styleButtons();
}

TourOverlay::~TourOverlay()
{
    stopTimer();
    if (currentStep >= 0 && currentStep < (int)steps.size() && steps[(size_t)currentStep].onStep)
        steps[(size_t)currentStep].onStep(false);
}

void TourOverlay::finish()
{
    if (currentStep >= 0 && currentStep < (int)steps.size() && steps[(size_t)currentStep].onStep)
        steps[(size_t)currentStep].onStep(false);
    currentStep = -1;
    settings::set("tour_done", "1");
    if (onFinish)
        onFinish();
}

void TourOverlay::styleButtons()
{
    skipButton.setColour(juce::TextButton::buttonColourId, uiColour(1));
    skipButton.setColour(juce::TextButton::textColourOffId, uiColour(4));
    repaint();
}

void TourOverlay::resized()
{
    skipButton.setBounds(getWidth() / 2 - 60, getHeight() / 2 - 20, 120, 40);
}

void TourOverlay::paint(juce::Graphics&) {}

} // namespace quorvane

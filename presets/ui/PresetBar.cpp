#include "PresetBar.h"

#include "visuals/ThemePalette.h"

namespace quorvane
{

PresetBar::PresetBar(QuorvaneProcessor& p) : processor(p)
{
    addAndMakeVisible(nameButton);
    refresh();
    applyThemeColours();
}

PresetBar::~PresetBar()
{
    stopTimer();
}

void PresetBar::refresh()
{
    nameButton.setButtonText(processor.getPresetName().toUpperCase());
}

void PresetBar::applyThemeColours()
{
    nameButton.setColour(juce::TextButton::buttonColourId, uiColour(1));
    nameButton.setColour(juce::TextButton::textColourOffId, uiColour(3));
}

void PresetBar::resized()
{
    nameButton.setBounds(getLocalBounds());
}

} // namespace quorvane

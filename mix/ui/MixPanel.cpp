#include "MixPanel.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane::mix
{

MixPanel::MixPanel(QuorvaneProcessor& p, std::function<void()> close)
    : onClose(std::move(close)), processor(p)
{
    addAndMakeVisible(closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    juce::ignoreUnused(processor);
}

void MixPanel::resized()
{
    closeButton.setBounds(getWidth() - 58, 22, 36, 30);
}

void MixPanel::paint(juce::Graphics& g)
{
    g.fillAll(uiColour(0));
    g.setColour(uiColour(3));
    g.setFont(themeFont(22.0f, juce::Font::bold));
    g.drawText("MIX RACK", getLocalBounds().reduced(24), juce::Justification::topLeft);
}

} // namespace quorvane::mix

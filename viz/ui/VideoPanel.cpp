#include "VideoPanel.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

VideoPanel::VideoPanel(QuorvaneProcessor& p, std::function<void()> close)
    : onClose(std::move(close)), closeButton(juce::String(juce::CharPointer_UTF8("\xc3\x97"))), processor(p)
{
    closeButton.setTooltip("Close");
    addAndMakeVisible(closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    juce::ignoreUnused(processor);
}

void VideoPanel::applyThemeColours()
{
    repaint();
}

void VideoPanel::resized()
{
    closeButton.setBounds(getWidth() - 58, 22, 36, 30);
}

void VideoPanel::paint(juce::Graphics& g)
{
    g.fillAll(uiColour(0));
    g.setColour(uiColour(3));
    g.setFont(themeFont(22.0f, juce::Font::bold));
    g.drawText("MAKE A VIDEO", getLocalBounds().reduced(24), juce::Justification::topLeft);
}

} // namespace quorvane

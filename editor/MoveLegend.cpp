#include "MoveLegend.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

void MoveLegend::mouseUp(const juce::MouseEvent&)
{
    if (onClose)
        onClose();
}

void MoveLegend::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour(uiColour(1));
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 16.0f);
    g.setColour(themeColour(2));
    g.drawRoundedRectangle(1.5f, 1.5f, w - 3.0f, h - 3.0f, 16.0f, 2.0f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText("TAP TO CLOSE", juce::Rectangle<int>(16, 14, getWidth() - 32, 20),
               juce::Justification::topRight);
    g.setColour(uiColour(3));
    g.setFont(themeFont(17.0f, juce::Font::bold));
    g.drawText("WHAT THE LETTERS MEAN", juce::Rectangle<int>(20, 14, getWidth() - 40, 26),
               juce::Justification::centredLeft);
}

} // namespace quorvane

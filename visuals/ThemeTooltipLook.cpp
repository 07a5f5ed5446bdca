/*
 * Measures and paints tooltips. Both overrides build their text through layout(), so the box
 * measured for a tip matches the text later drawn in it.
 */
#include "ThemeTooltipLook.h"

#include "ThemeFonts.h"
#include "ThemePalette.h"

#include <cmath>

namespace quorvane
{

juce::Colour ThemeTooltipLook::backgroundColour()
{
    return uiColour(1);
}

juce::Colour ThemeTooltipLook::textColour()
{
    return uiColour(3);
}

juce::Colour ThemeTooltipLook::outlineColour()
{
    return uiColour(2);
}

juce::TextLayout ThemeTooltipLook::layout(const juce::String& text)
{
    juce::AttributedString s;
    s.setJustification(juce::Justification::centred);
    s.append(text, themeFont(fontHeight, juce::Font::bold), textColour());
    juce::TextLayout tl;
    tl.createLayoutWithBalancedLineLengths(s, maxWidth);
    return tl;
}

juce::Rectangle<int> ThemeTooltipLook::getTooltipBounds(const juce::String& tipText,
                                                        juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto tl = layout(tipText);
    // The added 16 and 8 are twice the 8 and 4 that drawTooltip trims per side, so change them
    // together. A layout 100.2 wide gives 117 pixels.
    const auto w = (int)std::ceil(tl.getWidth() + 16.0f);
    const auto h = (int)std::ceil(tl.getHeight() + 8.0f);
    // The tip opens towards the middle of the area. With w = 100 and the pointer right of centre
    // at x = 700, it spans 588 to 688; constrainedWithin then pulls in what still sticks out.
    return juce::Rectangle<int>(
               screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
               screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6, w, h)
        .constrainedWithin(parentArea);
}

void ThemeTooltipLook::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds(0.0f, 0.0f, (float)width, (float)height);
    // The tooltip window is opaque: every pixel is painted.
    g.fillAll(backgroundColour());
    g.setColour(outlineColour());
    g.drawRect(bounds, 1.0f);
    layout(text).draw(g, bounds.reduced(8.0f, 4.0f));
}

} // namespace quorvane

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The editor's tooltips in the theme in force: the panel colour with a line-coloured outline, the text in
// the text colour and the theme's font. Reads the palette on every call, so a theme change needs nothing.
class ThemeTooltipLook : public juce::LookAndFeel_V4
{
public:
    static constexpr float fontHeight = 14.0f;
    static constexpr float maxWidth = 400.0f;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    static juce::Colour backgroundColour();
    static juce::Colour textColour();
    static juce::Colour outlineColour();

private:
    static juce::TextLayout layout(const juce::String& text);
};

} // namespace quorvane

/*
 * Fits one line of text to a width by measuring it once and scaling the font, for direct drawing
 * and for labels.
 */
#include "FittedText.h"

#include <algorithm>

namespace quorvane
{

juce::Font fittedFont(const juce::Font& font, const juce::String& text, float width)
{
    const float natural = font.getStringWidthFloat(text);
    if (natural <= width || natural <= 0.0f || width <= 0.0f)
        return font;

    // The share of the width the text may take, with a hair to spare so rounding never drops a glyph.
    float need = 0.998f * width / natural;
    // Each step divides what it achieved out of need, leaving the rest to the next. For 100 pixels
    // of text in 70, need is 0.6986: squeeze takes 0.8, shrink the remaining 0.873.
    float squeeze = std::max(need, 0.8f);
    need /= squeeze;
    const float shrink = std::max(need, minFittedHeightScale);
    need /= shrink;
    squeeze = std::max(squeeze * need, minFittedHorizontalScale);

    auto fitted = font;
    fitted.setHeight(font.getHeight() * shrink);
    fitted.setHorizontalScale(font.getHorizontalScale() * squeeze);
    return fitted;
}

void drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification)
{
    const auto font = g.getCurrentFont();
    g.setFont(fittedFont(font, text, area.getWidth()));
    g.drawText(text, area, justification, true);
    // Restores the caller's font, so a later line is not fitted from an already narrowed one.
    g.setFont(font);
}

void setFittedFont(juce::Label& label, const juce::Font& font)
{
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    label.setFont(fittedFont(font, label.getText(), (float)area.getWidth()));
}

} // namespace quorvane

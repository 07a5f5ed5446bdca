#include "FrameText.h"

#include <cmath>

namespace quorvane::viz
{

void drawTextLine(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                  juce::Colour colour, juce::Justification justification)
{
    // Laid out and filled as a path, the way Graphics::drawSingleLineText places it, but without JUCE's
    // process-wide glyph cache, which is not safe to share with a thread drawing at the same time.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, (float)juce::roundToInt(x), (float)juce::roundToInt(y));
    if (!justification.testFlags(juce::Justification::left))
    {
        auto width = glyphs.getBoundingBox(0, -1, true).getWidth();
        if (justification.testFlags(juce::Justification::horizontallyCentred))
            width /= 2.0f;
        glyphs.moveRangeOfGlyphs(0, -1, -width, 0.0f);
    }
    juce::Path path;
    glyphs.createPath(path);
    g.setColour(colour);
    g.fillPath(path);
}

void drawShadowedText(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                      juce::Colour fillColour, juce::Colour shadowColour, int shadowRadius, bool centred)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, y);
    if (centred && glyphs.getNumGlyphs() > 0)
    {
        const auto width = font.getStringWidthFloat(text);
        const auto ink = glyphs.getBoundingBox(0, -1, false);
        const auto lineCentre = y - font.getAscent() + font.getHeight() * 0.5f;
        glyphs.moveRangeOfGlyphs(0, -1, -width * 0.5f, lineCentre - ink.getCentreY());
    }
    juce::Path path;
    glyphs.createPath(path);
    if (path.isEmpty())
        return;
    juce::DropShadow(shadowColour.withAlpha((juce::uint8)204), shadowRadius, {}).drawForPath(g, path);
    g.setColour(fillColour);
    g.fillPath(path);
}

float easeInOutCubic(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x >= 1.0f)
        return 1.0f;
    if (x < 0.5f)
        return 4.0f * x * x * x;
    const float u = 2.0f - 2.0f * x;
    return 1.0f - u * u * u / 2.0f;
}

} // namespace quorvane::viz

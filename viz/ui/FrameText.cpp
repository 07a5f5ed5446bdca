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

namespace
{

// juce::DropShadow::drawForPath, with its blurred image kept. The shadow is drawn in the area of the
// path's bounds grown by the radius and a pixel, cut by the clip grown the same; only an area the clip
// does not cut is kept, since the blur of a cut area would be made in the same size below.
void drawShadow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                ShadowCache* cache)
{
    const juce::DropShadow dropShadow(colour, radius, {});
    if (cache == nullptr)
    {
        dropShadow.drawForPath(g, path);
        return;
    }
    const auto whole = path.getBounds().getSmallestIntegerContainer().expanded(radius + 1);
    const auto area = whole.getIntersection(g.getClipBounds().expanded(radius + 1));
    if (area != whole)
    {
        dropShadow.drawForPath(g, path);
        return;
    }
    if (area.getWidth() <= 2 || area.getHeight() <= 2)
        return;
    if (!cache->shadow.isValid() || cache->area != area || cache->radius != radius || cache->path != path)
    {
        // A white shadow alone in an image of exactly that area: its alpha is the blurred path.
        juce::Image shadow(juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true,
                           juce::SoftwareImageType());
        {
            juce::Graphics alone(shadow);
            alone.setOrigin(-area.getPosition());
            juce::DropShadow(juce::Colours::white, radius, {}).drawForPath(alone, path);
        }
        *cache = {path, area, radius, shadow};
    }
    g.setColour(colour);
    g.drawImageAt(cache->shadow, area.getX(), area.getY(), true);
}

} // namespace

void drawShadowedText(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                      juce::Colour fillColour, juce::Colour shadowColour, int shadowRadius, bool centred,
                      ShadowCache* cache)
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
    drawShadow(g, path, shadowColour.withAlpha((juce::uint8)204), shadowRadius, cache);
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

/*
 * Builds letter and diamond outlines as paths, layers them into a tilted wordmark with a stepped
 * shadow, and paints coloured bands and fringed text into the caller's Graphics. drawRetroLogo
 * gets its letters from textOutlinePath, measures the text to place the shape from diamondPath
 * beside it, then paints from the deepest shadow up to the face, so the order of the layers
 * matters. It restores the Graphics state on return, while drawArcadeText and drawRetroStripes
 * leave their last colour set. Nothing is kept between calls.
 */
#include "ThemeDrawing.h"
#include "ThemeFonts.h"
#include "platform/ui/FontOptions.h"

#include <algorithm>
#include <array>

// The arcade pieces of the RETRO look: the extruded wordmark, the five-colour band and fringed pixel text.
namespace quorvane
{

namespace
{
const juce::Colour logoInk{0xff111111u};
const juce::Colour logoFace{0xffffd500u};
const juce::Colour diamondRed{0xffe3264fu};
const juce::Colour fringeRed{0xffff3050u};
const juce::Colour fringeBlue{0xff30a0ffu};
constexpr std::array<juce::uint32, 5> stripeColours = {0xffc41e3au, 0xffff5800u, 0xffffd500u, 0xff009e60u,
                                                       0xff0051bau};
// The extrusion behind the wordmark, deepest copy first.
constexpr std::array<juce::uint32, 5> shadowColours = {0xff111111u, 0xff009e60u, 0xff0051bau, 0xffc41e3au,
                                                       0xffff5800u};
} // namespace

juce::Path diamondPath(float centreX, float centreY, float halfDiagonal)
{
    juce::Path p;
    p.startNewSubPath(centreX, centreY - halfDiagonal);
    p.lineTo(centreX + halfDiagonal, centreY);
    p.lineTo(centreX, centreY + halfDiagonal);
    p.lineTo(centreX - halfDiagonal, centreY);
    p.closeSubPath();
    return p;
}

// The y given is the baseline, as GlyphArrangement expects, so the letters rise above it.
juce::Path textOutlinePath(const juce::Font& font, const juce::String& text, float x, float y)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, x, y);
    juce::Path p;
    glyphs.createPath(p);
    return p;
}

float drawRetroLogo(juce::Graphics& g, float x, float y, float size, float angleDegrees)
{
    const auto font = themeTypefaceFont(typefaceShrikhand, size, 0.0f);
    const juce::String text("Quorvane");
    const float w = stringWidth(font, text);
    const auto letters = textOutlinePath(font, text, x, y);
    const float d = 0.13f * size;
    const auto diamond = diamondPath(x + w + 1.4f * d, y - 1.1f * d, d);
    // The step for shadow and outline grows with the size but stays at least one pixel: size 100
    // gives 4.5, size 20 gives 1 instead of 0.9.
    const float u = std::max(0.045f * size, 1.0f);

    juce::Graphics::ScopedSaveState saved(g);
    // Turns about the start of the baseline, so that point stays put at any angle while letters,
    // shadow and diamond tilt together.
    g.addTransform(juce::AffineTransform::rotation(angleDegrees * 3.1415927f / 180.0f, x, y));
    const juce::PathStrokeType outline(2.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // Back to front: k = 5 takes colour 0 at an offset of 5u, k = 1 takes colour 4 at an offset of
    // u.
    for (int k = 5; k >= 1; --k)
    {
        const auto shift = juce::AffineTransform::translation((float)k * u, (float)k * u);
        g.setColour(juce::Colour(shadowColours[(size_t)(5 - k)]));
        g.fillPath(letters, shift);
        g.strokePath(letters, outline, shift);
    }
    g.setColour(logoInk);
    g.strokePath(letters, outline);
    // The stroke is centred on the letter edge, so this fill hides its inner half and leaves an
    // ink border u wide outside.
    g.setColour(logoFace);
    g.fillPath(letters);

    g.setColour(logoInk);
    g.strokePath(diamond, juce::PathStrokeType(1.6f * u), juce::AffineTransform::translation(u, u));
    g.fillPath(diamond, juce::AffineTransform::translation(1.5f * u, 1.5f * u));
    g.setColour(diamondRed);
    g.fillPath(diamond);
    // Measured along the untilted baseline: size 100 gives the text width plus 39 for the diamond
    // and 22.5 for the shadow.
    return w + 3.0f * d + 5.0f * u;
}

void drawArcadeText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, float height, float alpha)
{
    g.setFont(themeTypefaceFont(typefaceVT323, height, 0.04f));
    const float fringe = std::clamp(0.45f * alpha, 0.0f, 1.0f);
    g.setColour(fringeRed.withAlpha(fringe));
    g.drawText(text, area.translated(-1.4f, 0.0f), justification, false);
    g.setColour(fringeBlue.withAlpha(fringe));
    g.drawText(text, area.translated(1.4f, 0.0f), justification, false);
    // White comes last and covers the middle, leaving red at the left edge and blue at the right.
    g.setColour(juce::Colours::white.withAlpha(std::clamp(alpha, 0.0f, 1.0f)));
    g.drawText(text, area, justification, false);
}

void drawRetroStripes(juce::Graphics& g, juce::Rectangle<float> area)
{
    // A width of 100 gives bands starting at 0, 20, 40, 60 and 80; each later band covers the
    // extra half pixel of the one before.
    const float s = area.getWidth() / 5.0f;
    for (size_t k = 0; k < stripeColours.size(); ++k)
    {
        g.setColour(juce::Colour(stripeColours[k]));
        // Half a pixel wider than its share, so no background shows between neighbours.
        g.fillRect(area.getX() + (float)k * s, area.getY(), s + 0.5f, area.getHeight());
    }
}

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Builds fonts the way newer JUCE does with juce::FontOptions, on the juce::Font of JUCE 7: default options
// are the default sans-serif face at height 14, plain. Heights and kerning apply in the order given, and a
// point height set after a height replaces it (and the other way round).
class FontOptions
{
public:
    FontOptions() = default;
    FontOptions(float heightToUse, int styleFlagsToUse) : height(heightToUse), styleFlags(styleFlagsToUse) {}

    // A null typeface keeps the default face.
    FontOptions withTypeface(juce::Typeface::Ptr face) const
    {
        auto o = *this;
        o.typeface = std::move(face);
        return o;
    }
    FontOptions withHeight(float h) const
    {
        auto o = *this;
        o.height = h;
        o.inPoints = false;
        return o;
    }
    FontOptions withPointHeight(float h) const
    {
        auto o = *this;
        o.height = h;
        o.inPoints = true;
        return o;
    }
    FontOptions withKerningFactor(float k) const
    {
        auto o = *this;
        o.kerning = k;
        return o;
    }
    FontOptions withStyleFlags(int flags) const
    {
        auto o = *this;
        o.styleFlags = flags;
        return o;
    }

    juce::Font toFont() const
    {
        juce::Font font = typeface != nullptr ? juce::Font(typeface) : juce::Font(14.0f, styleFlags);
        font = inPoints ? font.withPointHeight(height) : font.withHeight(height);
        return font.withExtraKerningFactor(kerning);
    }

private:
    juce::Typeface::Ptr typeface;
    float height = 14.0f;
    bool inPoints = false;
    int styleFlags = juce::Font::plain;
    float kerning = 0.0f;
};

// Width of a single line of text in the font (the stand-in for GlyphArrangement::getStringWidth).
inline float stringWidth(const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat(text);
}

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Kinds of themeTypefaceFont.
enum ThemeTypeface : int
{
    typefaceLilitaOne = 0,
    typefaceShrikhand = 1,
    typefaceTitanOne = 2,
    typefaceVT323 = 3,
    typefaceHandwriting = 4,
    typefaceGochiHand = 5,
    numThemeTypefaces = 6
};

// The text font of the theme in force (style flags: 0 plain, 1 bold, 3 bold italic).
juce::Font themeFont(float height, int styleFlags = juce::Font::plain);

// An embedded theme typeface (kind 0 to 5) at a height and extra kerning.
juce::Font themeTypefaceFont(int kind, float height, float kerning);

// The embedded DotGothic16 typeface.
juce::Font dotGothicFont(float height, float kerning);

} // namespace quorvane

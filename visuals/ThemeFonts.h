#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Kinds of themeTypefaceFont.
enum ThemeTypeface : int
{
    typefaceLilitaOne = 0,   // RETRO text
    typefaceShrikhand = 1,   // RETRO logo and header
    typefaceTitanOne = 2,    // RETRO display titles
    typefaceVT323 = 3,       // RETRO labels and arcade read-outs
    typefacePatrickHand = 4, // handwriting
    typefaceGochiHand = 5,   // SKETCH text
    numThemeTypefaces = 6
};

// The text font of the theme in force. Only the default face takes the style flags.
juce::Font themeFont(float height, int styleFlags = juce::Font::plain);

// An embedded theme typeface (kind 0 to 5) at a height and kerning factor; message thread.
juce::Font themeTypefaceFont(int kind, float height, float kerningFactor);

// DotGothic16 and Chakra Petch Bold at a point height, the kerning factor being extraKerning / pointHeight.
// Safe on any thread.
juce::Font dotGothicFont(float pointHeight, float extraKerning);
juce::Font chakraPetchFont(float pointHeight, float extraKerning);

// Fresh DotGothic16 and Chakra Petch Bold typefaces, not shared with the fonts above: JUCE loads glyphs
// lazily and unlocked, so a thread drawing text beside the message thread needs instances of its own.
// Make and release them on the message thread.
juce::Typeface::Ptr newDotGothicTypeface();
juce::Typeface::Ptr newChakraPetchTypeface();

// A font of a given embedded typeface at a point height, the kerning factor being extraKerning / pointHeight.
juce::Font embeddedTypefaceFont(juce::Typeface::Ptr face, float pointHeight, float extraKerning);

// Exit handlers: drop the cached typefaces.
void releaseThemeTypefaces();
void releaseMainTypeface();
void releaseStoreTypeface();

} // namespace quorvane

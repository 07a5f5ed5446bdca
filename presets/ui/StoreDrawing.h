#pragma once

#include <juce_graphics/juce_graphics.h>

// What the pack store's tiles and detail card draw alike: the floating pack cube, the label chip and
// the store's two fonts. Message thread.
namespace quorvane::packs
{

// The pack's cube bobbing in the area over its shadow: its picture when one is available, otherwise a
// face of nine cells in the pack colour. One rise and fall every 3.6 s; phase shifts it.
void drawPackCube(juce::Graphics& g, juce::Rectangle<float> area, const juce::String& id, juce::Colour colour,
                  float timeSeconds, float phase);

// What drawPackCube covers in the area over a whole rise and fall, with a picture or with the placeholder.
juce::Rectangle<float> packCubeSweep(juce::Rectangle<float> area, bool picture);

// A rounded label chip with a shadow, sized to its text, its top-left corner at the point.
void drawStoreChip(juce::Graphics& g, juce::Point<float> topLeft, const juce::String& text, juce::Colour fill,
                   juce::Colour textColour, float fontHeight);

// The chip's size for that text and height.
juce::Rectangle<float> storeChipSize(const juce::String& text, float fontHeight);

// The embedded Chakra Petch Bold at the height; the typeface is made once per process.
juce::Font storeFont(float height);

// The default typeface at the height (kept within 0.1 to 10,000) with JUCE's style flags.
juce::Font storePlainFont(float height, int styleFlags = juce::Font::plain);

// The lighter colour of the placeholder's odd cells.
juce::Colour lighterCellColour(juce::Colour colour);

// Destroys the typeface (process exit, module unload).
void releaseStoreFont();

} // namespace quorvane::packs

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::viz
{

// One line of text with its baseline starting at (x, y), rounded to whole pixels; the justification is
// left, right or horizontally centred on x. Text is drawn as glyph paths on any thread that owns its
// typefaces (Graphics' own text drawing shares a glyph cache between threads).
void drawTextLine(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                  juce::Colour colour, juce::Justification justification);

// A text's blurred shadow as drawn last time, kept to be drawn again while the text, its place, the radius
// and the clip stay the same (the blur is the costly part of a shadowed text).
struct ShadowCache
{
    juce::Path path;
    juce::Rectangle<int> area;
    int radius = 0;
    juce::Image shadow; // single channel
};

// One line of glyphs as a path at baseline (x, y) with a drop shadow (alpha 204, no offset) under it. When
// centred, the text's width is centred on x and its ink box centred in the line box (y − ascent, one
// font height). With a cache the pixels are the same; an unchanged shadow is not blurred again.
void drawShadowedText(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                      juce::Colour fillColour, juce::Colour shadowColour, int shadowRadius, bool centred,
                      ShadowCache* cache = nullptr);

float easeInOutCubic(float x);

} // namespace quorvane::viz

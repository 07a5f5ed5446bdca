#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::viz
{

// One line of text with its baseline starting at (x, y), rounded to whole pixels; the justification is
// left, right or horizontally centred on x. Text is drawn as glyph paths on any thread that owns its
// typefaces (Graphics' own text drawing shares a glyph cache between threads).
void drawTextLine(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                  juce::Colour colour, juce::Justification justification);

// One line of glyphs as a path at baseline (x, y) with a drop shadow (alpha 204, no offset) under it. When
// centred, the text's width is centred on x and its ink box centred in the line box (y − ascent, one
// font height).
void drawShadowedText(juce::Graphics& g, const juce::String& text, float x, float y, const juce::Font& font,
                      juce::Colour fillColour, juce::Colour shadowColour, int shadowRadius, bool centred);

float easeInOutCubic(float x);

} // namespace quorvane::viz

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// Drawing helpers of the themed looks. Message thread; they keep no state (the pencil tile is built once per
// process), and every random detail comes from the seed passed in, so a repaint draws the same strokes.

// ---- VECTOR glow box and the SLATE / SESSION chrome (SLATE while the theme in force is SLATE) ----
void drawGlowBox(juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize, bool on);
// A raised panel, or a sunken well when not raised.
void drawDawBox(juce::Graphics& g, juce::Rectangle<float> bounds, bool raised);
// A push-button face lit in onColour; withLed (SLATE) keeps the face neutral and lights a lamp at its left.
void drawDawButtonFace(juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool highlighted, bool down,
                       juce::Colour onColour, bool withLed);
// Returns the width the badge takes (26).
float drawDawLogoBadge(juce::Graphics& g, juce::Rectangle<float> area);
void drawDawTitleBar(juce::Graphics& g, juce::Rectangle<float> bar);

// ---- Pencil on paper ----
inline const juce::Colour sketchInkColour{0xff2b2b2eu};
inline const juce::Colour sketchPaperColour{0xfff2f0eau};

void drawSketchLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness,
                    float alpha, int seed, int passes);
// Sides 0-1, 1-2, 2-3, 3-0; the rectangle form goes round from the top-left corner clockwise.
void drawSketchQuad(juce::Graphics& g, const juce::Point<float> corners[4], float thickness, float alpha,
                    int seed);
void drawSketchQuad(juce::Graphics& g, juce::Rectangle<float> area, float thickness, float alpha, int seed);
// Angles as juce::Path::addCentredArc takes them (0 up, clockwise).
void drawSketchArc(juce::Graphics& g, float centreX, float centreY, float radius, float startRadians,
                   float endRadians, float thickness, float alpha, int seed);
void drawSketchEllipse(juce::Graphics& g, juce::Rectangle<float> area, float thickness, float alpha,
                       int seed);
// Parallel lines across the rectangle; angle 0 is horizontal, positive angles turn clockwise.
void drawHatchFill(juce::Graphics& g, juce::Rectangle<float> area, float spacing, float angleDegrees,
                   float thickness, float alpha, int seed);
// Hatches the quad between edges 0-3 and 1-2 (direction 0) or 0-1 and 3-2 (any other direction).
void drawSketchPolygon(juce::Graphics& g, const juce::Point<float> corners[4], int lineCount, int direction,
                       float thickness, float alpha, int seed);
// Fills the path with the pencil tile, rotated about the context's origin.
void drawPencilTexture(juce::Graphics& g, const juce::Path& area, float opacity, float angleDegrees);
// The 256 x 256 pencil grain tile, built on first use.
const juce::Image& pencilHatchTexture();
// Builds a new tile as pencilHatchTexture does once (for measuring the first build).
juce::Image makePencilHatchTexture();
// A new 1080 x 860 paper picture; the caller keeps it.
juce::Image makePaperTexture();
// Stable while the component's name, position and width stay the same.
int componentSeed(const juce::Component& c, int salt);

// ---- Arcade ----
juce::Path diamondPath(float centreX, float centreY, float halfDiagonal);
// Outlines of one line of text, (x, y) the left end of its baseline.
juce::Path textOutlinePath(const juce::Font& font, const juce::String& text, float x, float y);
// The wordmark from the baseline start (x, y), tilted by the angle about it; returns the width it takes.
float drawRetroLogo(juce::Graphics& g, float x, float y, float size, float angleDegrees);
// Pixel-font text with a red and blue fringe.
void drawArcadeText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification, float height, float alpha);
// Five stripes, red, orange, yellow, green, blue.
void drawRetroStripes(juce::Graphics& g, juce::Rectangle<float> area);

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Drawing helpers of the themed looks (message thread; colours from the palette in force).
void drawGlowBox(juce::Graphics& g, juce::Rectangle<float> r, float corner, bool on);
void drawDawBox(juce::Graphics& g, juce::Rectangle<float> r, bool flag);
void drawDawButtonFace(juce::Graphics& g, juce::Rectangle<float> r, bool lit, bool hover, bool pressed,
                       juce::Colour colour, bool flag);
float drawDawLogoBadge(juce::Graphics& g, juce::Rectangle<float> area);
void drawDawTitleBar(juce::Graphics& g, juce::Rectangle<float> area);
void drawSketchLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness,
                    float alpha, int seed, int passes);
void drawHatchFill(juce::Graphics& g, juce::Rectangle<float> r, float spacing, float angleDegrees,
                   float thickness, float alpha, int seed);
float drawRetroLogo(juce::Graphics& g, float x, float baseline, float size, float spacing);
void drawRetroStripes(juce::Graphics& g, juce::Rectangle<float> r);
juce::Image makePaperTexture();

} // namespace quorvane

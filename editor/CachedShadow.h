#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// A soft drop shadow like juce::DropShadow's whose blurred shape is rendered once, at the device's
// pixel scale, and only tinted on each paint: a large radius costs a blur of the whole shape, far too
// slow to redo 30 times a second. The blur is redone when the path, radius, offset or scale changes.
class CachedShadow
{
public:
    void draw(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
              juce::Point<int> offset);

private:
    juce::Image mask;
    juce::Rectangle<int> area;
    juce::Path shape;
    int shapeRadius = -1;
    float shapeScale = 0.0f;
    juce::Point<int> shapeOffset;
};

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace quorvane
{

// Where a component's pixels land on the device a Graphics draws into: the pixel scale and the fractional
// part of the device position of the component's origin. A picture drawn with this offset goes back onto the
// device as a plain blit, pixel for pixel, also where the component sits between device pixels (a window
// scale such as 1.05). Where the context cannot tell (not the software renderer, a rotation, a scale below
// 1), the scale is the context's pixel scale, at least 1, the offset is zero and the picture is resampled.
struct DevicePlacement
{
    float scale = 1.0f;
    juce::Point<float> offset;
    bool aligned = false;

    static DevicePlacement of(juce::Graphics& g);

    // The bounds of an image covering a w x h component at this placement, and a cleared ARGB one.
    juce::Rectangle<int> imageBounds(int w, int h) const;
    juce::Image makeImage(int w, int h) const;
    // The transform that draws a component's own coordinates into such an image.
    juce::AffineTransform toImage() const;
    // Draws such an image back onto the Graphics the placement was taken from.
    void drawImage(juce::Graphics& g, const juce::Image& image) const;
    // A value that changes with the scale and the offset, for cache keys.
    uint64_t key() const;
    // Device rows (image rows) that a band of component rows from y to bottom covers.
    juce::Range<int> rows(float y, float bottom, int imageHeight) const;
};

} // namespace quorvane

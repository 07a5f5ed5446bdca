#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>

namespace quorvane::test
{

// A cleared software image and the drawing done into it.
inline juce::Image drawn(int w, int h, const std::function<void(juce::Graphics&)>& draw, float scale = 1.0f)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt((float)w * scale),
                      juce::roundToInt((float)h * scale), true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}

inline bool identicalPixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
                return false;
    return true;
}

// The smallest rectangle holding every pixel that differs (empty when none does).
inline juce::Rectangle<int> changedArea(const juce::Image& a, const juce::Image& b)
{
    juce::Rectangle<int> area;
    bool any = false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB())
            {
                const juce::Rectangle<int> p(x, y, 1, 1);
                area = any ? area.getUnion(p) : p;
                any = true;
            }
    return area;
}

inline bool blank(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getAlpha() - b.getAlpha()) <= tolerance &&
           std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

} // namespace quorvane::test

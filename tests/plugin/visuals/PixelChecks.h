#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// The same bytes in every pixel of two images of one size and format, row by row: quicker than
// identicalPixels for whole-editor pictures, and strict about premultiplied values too.
inline bool identicalPixelBytes(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        (size_t)(a.getWidth() * da.pixelStride)) != 0)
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

// How far a picture drawn a cheaper way lies from the exact one: the mean, over every pixel, of its largest
// channel difference (premultiplied, in levels of 255), and the share of pixels more than 16 levels apart.
struct PixelDistance
{
    double meanLevels = 0.0;
    double farShare = 0.0;
    bool sameSize = false;

    // The bounds a moving frame of the cube may keep from the exact drawing.
    bool withinMovingFrameBounds() const { return sameSize && meanLevels <= 2.0 && farShare <= 0.01; }
};

inline PixelDistance pixelDistance(const juce::Image& a, const juce::Image& b)
{
    PixelDistance d;
    d.sameSize = a.getBounds() == b.getBounds() && !a.getBounds().isEmpty() &&
                 a.getFormat() == juce::Image::ARGB && b.getFormat() == juce::Image::ARGB;
    if (!d.sameSize)
        return d;
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    double total = 0.0;
    long far = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca =
                reinterpret_cast<const juce::PixelARGB*>(pa.getPixelPointer(x, y))->getNativeARGB();
            const auto cb =
                reinterpret_cast<const juce::PixelARGB*>(pb.getPixelPointer(x, y))->getNativeARGB();
            int largest = 0;
            for (int shift = 0; shift < 32; shift += 8)
                largest =
                    std::max(largest, std::abs((int)((ca >> shift) & 0xffu) - (int)((cb >> shift) & 0xffu)));
            total += largest;
            far += largest > 16 ? 1 : 0;
        }
    const double count = (double)a.getWidth() * (double)a.getHeight();
    d.meanLevels = total / count;
    d.farShare = (double)far / count;
    return d;
}

} // namespace quorvane::test

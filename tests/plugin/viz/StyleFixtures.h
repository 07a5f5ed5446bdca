/*
 * Supplies the sound, the painting access and the pixel checks that the style tests share.
 * makeGroove produces the samples, analyse feeds them to an AudioAnalysis, and PainterProbe draws
 * one style of that analysis on an empty image, which sameImage and countColour can then examine.
 * A probe keeps its painter state between calls, so the order of paintAlone calls can change a
 * picture.
 */
#pragma once

#include "viz/ui/FrameRenderer.h"

#include <cmath>
#include <vector>

namespace quorvane::test
{

// 8 s of a 120 BPM groove at 48 kHz: a kick on every beat, a hat on every off-beat, a pad held under
// both, with the pad's voicing different on the right so the channels differ.
struct Groove
{
    std::vector<float> left, right;
};

inline Groove makeGroove(double seconds = 8.0, double rate = 48000.0)
{
    const auto n = (size_t)(seconds * rate);
    Groove out{std::vector<float>(n), std::vector<float>(n)};
    const double beat = 0.5;
    // The fixed seed gives the same hats on each run, so results can be repeated.
    juce::Random noise(7);
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double)i / rate;
        const double intoBeat = std::fmod(t, beat);
        // The pitch falls from 145 Hz at the hit towards 55 Hz while the level decays.
        const double kick = std::exp(-intoBeat * 18.0) *
                            std::sin(twoPi * (55.0 + 90.0 * std::exp(-intoBeat * 30.0)) * intoBeat);
        // Adding half a beat puts the hat's start between beats: at t = 0.25 s, (0.25 + 0.25) mod
        // 0.5 = 0.
        const double intoHat = std::fmod(t + beat / 2.0, beat);
        const double hat =
            intoHat < 0.04 ? (noise.nextFloat() * 2.0 - 1.0) * std::exp(-intoHat * 120.0) : 0.0;
        const double padL = 0.12 * (std::sin(twoPi * 220.0 * t) + std::sin(twoPi * 277.18 * t));
        const double padR = 0.12 * (std::sin(twoPi * 329.63 * t) + std::sin(twoPi * 220.0 * t));
        out.left[i] = (float)(0.7 * kick + 0.25 * hat + padL);
        out.right[i] = (float)(0.7 * kick + 0.3 * hat + padR);
    }
    return out;
}

inline void analyse(viz::AudioAnalysis& a, const std::vector<float>& left, const std::vector<float>& right,
                    double startTime = 0.0, double bpm = 120.0, double rate = 48000.0)
{
    // The count comes from left alone, so right must be at least as long.
    a.update(left.data(), right.data(), (int)left.size(), rate, bpm, startTime, 0.0, true, false);
}

// The painters, callable one at a time.
class PainterProbe : public viz::FrameRenderer
{
public:
    using FrameRenderer::drawGrid;
    using FrameRenderer::paintStyle;
    using FrameRenderer::waterfallRow;

    juce::Image paintAlone(viz::AudioAnalysis& a, double t)
    {
        // The image starts cleared, so alpha 0 in a test means the painter left nothing there.
        juce::Image image(juce::Image::ARGB, viz::frameWidth, viz::frameHeight, true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        paintStyle(g, viz::visualArea, a, t);
        return image;
    }
};

inline bool sameImage(const juce::Image& x, const juce::Image& y)
{
    if (x.getBounds() != y.getBounds())
        return false;
    const juce::Image::BitmapData a(x, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b(y, juce::Image::BitmapData::readOnly);
    // Compares only the bytes of real pixels, as rows may end in padding. Both images need the
    // same pixel format.
    for (int row = 0; row < a.height; ++row)
        if (std::memcmp(a.getLinePointer(row), b.getLinePointer(row),
                        (size_t)a.width * (size_t)a.pixelStride) != 0)
            return false;
    return true;
}

// Pixels of exactly one colour inside a rectangle.
inline int countColour(const juce::Image& image, juce::Rectangle<int> r, juce::Colour c)
{
    int count = 0;
    for (int y = r.getY(); y < r.getBottom(); ++y)
        for (int x = r.getX(); x < r.getRight(); ++x)
            if (image.getPixelAt(x, y) == c)
                ++count;
    return count;
}

} // namespace quorvane::test

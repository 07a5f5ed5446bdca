/*
 * Checks a component's look by a few telling pixels instead of a whole reference picture. A
 * slider's geometry is read from its current look, turned into a list of points with expected
 * colours, and compared with a snapshot. Since paintWith removes the look again, the geometry has
 * to be read while the slider has the look in question.
 */
#pragma once

#include "PixelChecks.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvane::test
{

// Paints a real component with a look into an image (at a display scale), as the editor's window would.
inline juce::Image paintWith(juce::LookAndFeel& look, juce::Component& c, float scale = 1.0f)
{
    // The look is set only for the snapshot, so the component keeps no pointer to a look that may
    // be destroyed before it.
    c.setLookAndFeel(&look);
    auto image = c.createComponentSnapshot(c.getLocalBounds(), true, scale);
    c.setLookAndFeel(nullptr);
    return image;
}

// Where a horizontal slider's track and thumb are, as its look lays it out.
struct SliderGeometry
{
    float x, w, cy, p;
};

// Positions are in the slider's own unscaled coordinates; p is the thumb's position for the
// present value.
inline SliderGeometry sliderGeometry(juce::Slider& slider)
{
    const auto bounds = slider.getLookAndFeel().getSliderLayout(slider).sliderBounds;
    return {(float)bounds.getX(), (float)bounds.getWidth(),
            (float)bounds.getY() + (float)bounds.getHeight() / 2.0f,
            (float)slider.getPositionOfValue(slider.getValue())};
}

// The point is in component coordinates; the display scale is applied only when the pixel is read.
struct PixelWanted
{
    std::string what;
    float x, y;
    juce::Colour colour;
    int tolerance;
};

// The pixels by which each look's horizontal slider is known, at value positions given by the geometry.
inline std::vector<PixelWanted> horizontalSliderSignature(int theme, SliderGeometry s)
{
    switch (theme)
    {
    case themeVector:
        return {{"value part", s.x + 4, s.cy, themeColour(0), 2},
                {"thumb centre", s.p, s.cy, themeColour(1), 2}};
    case themeSession:
        return {{"track", s.x + s.w - 3, s.cy, juce::Colour(0xff7a7a7a), 0},
                {"value part", s.x + 4, s.cy, themeColour(0), 0},
                {"marker", s.p, s.cy + 7, juce::Colour(0xff111111), 8}};
    case themeSlate:
        return {{"cap top", s.p, s.cy - 9, juce::Colour(0xffb3bcc2), 14},
                {"cap bottom", s.p, s.cy + 8, juce::Colour(0xff5d676e), 14}};
    // The value must lie well inside the track: s.x + 4 has to show a stripe although the thumb
    // reaches at least 8 to the left of s.p, and s.p + 16 must still be on the track.
    case themeRetro:
        return {{"rim", s.x - 1.5f, s.cy, juce::Colours::black, 0},
                {"first stripe under the value", s.x + 4, s.cy + 3, juce::Colour(0xffc41e3a), 0},
                {"no stripes past the value", s.p + 16, s.cy + 3, uiColour(5), 0},
                {"cream thumb", s.p - 8, s.cy, juce::Colour(0xfff4f4f0), 0},
                {"red centre", s.p, s.cy, juce::Colour(0xffc41e3a), 0}};
    case themeSketch:
        return {{"paper thumb", s.p - 6, s.cy, sketchPaperColour, 3}};
    // A theme without a signature gives an empty list, for which expectSignature checks nothing.
    default:
        return {};
    }
}

inline void expectSignature(const juce::Image& image, float scale, const std::vector<PixelWanted>& wanted,
                            const std::string& where)
{
    for (const auto& w : wanted)
    {
        // Rounding down picks the pixel that contains the point: x = 12.7 reads column 12 at scale
        // 1 and column 25 at scale 2.
        const auto pixel = image.getPixelAt(juce::roundToInt(std::floor(w.x * scale)),
                                            juce::roundToInt(std::floor(w.y * scale)));
        EXPECT_TRUE(near(pixel, w.colour, w.tolerance))
            << where << ", " << w.what << ": " << pixel.toDisplayString(true) << " wanted "
            << w.colour.toDisplayString(true);
    }
}

} // namespace quorvane::test

/*
 * Draws the same thing twice into software images, once the way the page does it and once with
 * plain fills, and expects identical pixels. The first test compares single boxes over a backdrop,
 * the second snapshots of the whole page. Both change settings that outlast a drawing, the theme
 * palette and the KeptShape switch for plain fills, so the switch goes back to false after each
 * use and the palette to 0 at the end.
 */
#include "vox/ui/VocalViewDrawing.h"
#include "plugin/visuals/PixelChecks.h"
#include "support/ProcessorHarness.h"
#include "visuals/KeptShape.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemePalette.h"
#include "vox/ui/VocalView.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace
{
// A drawing over a backdrop it blends into, at a window scale with the device grid off the origin.
juce::Image over(float scale, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, 240, 160, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The far end of the gradient has alpha 0x80, so a wrong blend can show in a pixel's alpha as
    // well as in its colour.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1b2030), 0.0f, 0.0f, juce::Colour(0x80603040),
                                           240.0f, 160.0f, false));
    g.fillAll();
    // The shift comes after the scaling, so it stays 0.4 and 0.3 device pixels whatever the scale:
    // a left edge at 10.5 lands on 10.9 at scale 1 and on 21.4 at scale 2.
    g.addTransform(juce::AffineTransform::scale(scale).translated(0.4f, 0.3f));
    draw(g);
    return image;
}
} // namespace

// The page's boxes go through the quicker fill: the glow box (off and on), a panel box, a rounded fill and a
// rounded outline draw the pixels of Graphics' own rounded rectangles.
TEST(VocalViewDrawingTest, BoxesDrawThePixelsOfTheGraphicsCallsTheyStandFor)
{
    const juce::Rectangle<float> box(10.5f, 8.0f, 180.0f, 120.0f);
    const auto plainly = [](const std::function<void(juce::Graphics&)>& draw)
    {
        // The switch is on only while this drawing runs. Both images are arguments of one call,
        // whose order of evaluation C++ leaves open, so a switch left on could make the other
        // image plain too.
        return [draw](juce::Graphics& g)
        {
            KeptShape::fillAfreshForTesting(true);
            draw(g);
            KeptShape::fillAfreshForTesting(false);
        };
    };
    for (const float scale : {1.0f, 1.05f, 2.0f})
    {
        SCOPED_TRACE(scale);
        // The rounded fills at the end of each pass use palette 0, so this one has to be set again
        // for the next scale.
        applyThemePalette(themeVector);
        for (const bool on : {false, true})
        {
            const auto glow = [&](juce::Graphics& g) { drawGlowBox(g, box, 16.0f, on); };
            EXPECT_TRUE(identicalPixels(over(scale, glow), over(scale, plainly(glow)))) << "on " << on;
        }
        const auto panel = [&](juce::Graphics& g) { voxui::drawPanelBox(g, box, 16.0f); };
        EXPECT_TRUE(identicalPixels(over(scale, panel), over(scale, plainly(panel))));
        applyThemePalette(0);
        const auto colour = juce::Colour(0xff35d6b4).withAlpha(0.3f);
        EXPECT_TRUE(identicalPixels(over(scale,
                                         [&](juce::Graphics& g)
                                         {
                                             g.setColour(colour);
                                             voxui::fillRounded(g, box, 9.0f);
                                             voxui::strokeRounded(g, box.reduced(2.0f), 9.0f, 1.2f);
                                         }),
                                    over(scale,
                                         [&](juce::Graphics& g)
                                         {
                                             g.setColour(colour);
                                             g.fillRoundedRectangle(box, 9.0f);
                                             g.drawRoundedRectangle(box.reduced(2.0f), 9.0f, 1.2f);
                                         })));
    }
}

// The whole page, in VECTOR and ARCADE at scales 1 and 2, is the picture of filling every shape with
// Graphics::fillPath.
TEST(VocalViewDrawingTest, ThePageDrawsThePixelsOfPlainFills)
{
    ProcessorHarness h{48000.0, 512};
    h.set("fxMode", 7);
    for (const int theme : {(int)themeVector, (int)themeArcade})
    {
        applyThemePalette(theme);
        VocalView view(*h.processor);
        view.setSize(1044, 772);
        for (const float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(juce::String(theme) + " at " + juce::String(scale));
            const auto quick = view.createComponentSnapshot(view.getLocalBounds(), true, scale);
            KeptShape::fillAfreshForTesting(true);
            // No messages run between the two snapshots, so a timer tick can't change the page
            // from one to the other.
            const auto plain = view.createComponentSnapshot(view.getLocalBounds(), true, scale);
            KeptShape::fillAfreshForTesting(false);
            EXPECT_TRUE(identicalPixels(quick, plain));
        }
    }
    applyThemePalette(0);
}

/*
 * Fills the same shapes through KeptShape and through plain JUCE calls, and compares the resulting
 * images pixel by pixel. draw() prepares a software image with a background, a clip and a
 * transform, then hands its context to a painting callback. The KeptShape objects live outside
 * that callback, so what they keep lasts from one painting to the next although each painting has
 * a new image and context. builds() is cumulative, so the counts expected at the end depend on the
 * order of the fills before them.
 */
#include "visuals/KeptShape.h"

#include "PixelChecks.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::test;

namespace
{
// A curve's outline as the EQ graph strokes it, and a translucent ellipse over it.
juce::Path curveOutline(float w, float wobble)
{
    juce::Path line;
    for (int j = 0; j < 120; ++j)
    {
        // 120 points make 119 steps, so the last point lands exactly on w. With w = 120 and wobble
        // = 14, x runs from 0 to 120 and y stays between 26 and 54.
        const float x = (float)j * w / 119.0f, y = 40.0f + wobble * std::sin((float)j * 0.2f);
        if (j == 0)
            line.startNewSubPath(x, y);
        else
            line.lineTo(x, y);
    }
    juce::Path outline;
    // The stroke is turned into a filled outline here, so the tests can give it to a plain path
    // fill.
    juce::PathStrokeType(1.2f).createStrokedPath(outline, line, {}, 2.0f);
    return outline;
}

struct Drawing
{
    juce::Image::PixelFormat format;
    float scale;
    juce::Point<float> offset;
    juce::RectangleList<int> clip; // empty: none
};

juce::Image draw(const Drawing& d, const std::function<void(juce::Graphics&)>& paint)
{
    juce::Image image(d.format, 260, 200, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    // The opaque background goes on before the clip, so it covers the whole image and translucent
    // fills have something to blend with.
    g.fillAll(juce::Colour(0xff202428));
    // An empty list has to be skipped, because reducing the clip to it would leave nothing to
    // paint. The clip is set before the transform, so its rectangles are in image pixels.
    if (!d.clip.isEmpty())
        g.reduceClipRegion(d.clip);
    // The offset follows the scale and is therefore in device pixels: at scale 2.1 and offset
    // (3.4, 1.2), the point (10, 10) lands on (24.4, 22.2).
    g.addTransform(juce::AffineTransform::scale(d.scale).translated(d.offset));
    paint(g);
    return image;
}
} // namespace

// A kept shape, and a shape filled once, fill the pixels fillPath fills (and a fill of the whole clip those
// of fillAll), painting after painting, under every placement and clip; its edge table is built again only
// when the path, the device transform or the clip changes.
TEST(KeptShapeTest, FillsThePixelsOfFillPathAndRebuildsOnlyForANewPathTransformOrClip)
{
    juce::RectangleList<int> twoRects;
    twoRects.add({0, 0, 120, 200});
    twoRects.add({150, 30, 100, 100});
    const Drawing drawings[] = {
        {juce::Image::ARGB, 1.0f, {}, {}},
        {juce::Image::ARGB, 2.0f, {}, {}},
        {juce::Image::RGB, 1.05f, {0.35f, 0.6f}, {}},
        {juce::Image::ARGB, 2.1f, {3.4f, 1.2f}, juce::RectangleList<int>({20, 10, 150, 90})},
        {juce::Image::ARGB, 1.0f, {}, twoRects}};
    const auto outline = curveOutline(120.0f, 14.0f);
    juce::Path blob;
    blob.addEllipse(30.0f, 20.0f, 50.0f, 36.0f);
    for (const auto& d : drawings)
    {
        SCOPED_TRACE(d.scale);
        // New shapes for each placement start their build counts again; they must stay outside the
        // paint lambda to be reused by its second run.
        KeptShape keptOutline, keptBlob, keptSolid;
        // 0: fillPath, 1: kept, 2: filled once. Translucent and opaque colours, over pixels blended before.
        const auto paint = [&](juce::Graphics& g, int how)
        {
            const auto fill = [&](KeptShape& kept, const juce::Path& p) {
                how == 0 ? g.fillPath(p) : how == 1 ? kept.fill(g, p) : KeptShape::fillOnce(g, p);
            };
            g.setColour(juce::Colour(0xff1040c0).withAlpha(0.78f));
            how == 0 ? g.fillAll() : KeptShape::fillAll(g);
            g.setColour(juce::Colour(0xff35d6b4).withAlpha(0.35f));
            fill(keptOutline, outline);
            g.setColour(juce::Colour(0xffe8b84a).withAlpha(0.6f));
            fill(keptBlob, blob);
            g.setColour(juce::Colour(0xfff2f0ea).withAlpha(0.07f));
            fill(keptBlob, blob);
            g.setColour(juce::Colour(0xff8e73ff));
            fill(keptSolid, outline);
        };
        const auto direct = draw(d, [&](juce::Graphics& g) { paint(g, 0); });
        // The first run builds the tables and the second reuses them, so both a new and a kept
        // table are compared with fillPath.
        for (int n = 0; n < 2; ++n)
            EXPECT_TRUE(identicalPixels(draw(d, [&](juce::Graphics& g) { paint(g, 1); }), direct)) << n;
        EXPECT_TRUE(identicalPixels(draw(d, [&](juce::Graphics& g) { paint(g, 2); }), direct));
        EXPECT_EQ(keptOutline.builds(), 1);
        EXPECT_EQ(keptSolid.builds(), 1);
    }

    // This one shape goes through all the fills below, each changing a single thing, so its count
    // rises by one per change.
    KeptShape kept;
    const auto fillAt = [&](float scale, juce::Rectangle<int> clip, const juce::Path& p)
    {
        return draw({juce::Image::ARGB, scale, {}, juce::RectangleList<int>(clip)},
                    [&](juce::Graphics& g)
                    {
                        g.setColour(juce::Colours::white.withAlpha(0.5f));
                        kept.fill(g, p);
                    });
    };
    fillAt(1.0f, {0, 0, 260, 200}, outline);
    fillAt(1.0f, {0, 0, 260, 200}, outline);
    EXPECT_EQ(kept.builds(), 1);
    fillAt(2.0f, {0, 0, 260, 200}, outline);
    EXPECT_EQ(kept.builds(), 2) << "a new scale";
    fillAt(2.0f, {0, 0, 100, 200}, outline);
    EXPECT_EQ(kept.builds(), 3) << "a new clip";
    const auto moved = fillAt(2.0f, {0, 0, 100, 200}, curveOutline(120.0f, 20.0f));
    EXPECT_EQ(kept.builds(), 4) << "a new path";
    // The count alone would not show that the new table belongs to the new path, so the pixels are
    // compared with a direct fill too.
    EXPECT_TRUE(
        identicalPixels(moved, draw({juce::Image::ARGB, 2.0f, {}, juce::RectangleList<int>({0, 0, 100, 200})},
                                    [&](juce::Graphics& g)
                                    {
                                        g.setColour(juce::Colours::white.withAlpha(0.5f));
                                        g.fillPath(curveOutline(120.0f, 20.0f));
                                    })));
}

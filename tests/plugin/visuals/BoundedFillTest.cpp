#include "visuals/BoundedFill.h"
#include "CubeViewFixture.h"
#include "PixelChecks.h"
#include "visuals/ThemeDrawing.h"

#include <functional>

namespace quorvane
{
namespace
{

using test::blank;
using test::drawn;
using test::identicalPixels;

// The same drawing with the bounded calls and with JUCE's plain ones.
std::pair<juce::Image, juce::Image> bothWays(int w, int h, const std::function<void(juce::Graphics&)>& draw,
                                             float scale)
{
    auto bounded = drawn(w, h, draw, scale);
    boundedFillsOffForTesting(true);
    auto plain = drawn(w, h, draw, scale);
    boundedFillsOffForTesting(false);
    return {bounded, plain};
}

enum class Clip
{
    none,
    rectangles,
    path
};

enum class Fill
{
    colour,
    gradient,
    image,
    // A small picture tiled at a whole-pixel translation on the device, translucent and opaque.
    translucentPicture,
    picture
};

// Clear, translucent and opaque pixels, smaller than the shapes so the tiling wraps.
juce::Image smallPicture()
{
    juce::Image picture(juce::Image::ARGB, 37, 23, true, juce::SoftwareImageType());
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if ((x + y) % 5 != 0)
                picture.setPixelAt(x, y,
                                   juce::Colour((juce::uint8)(x * 7), (juce::uint8)(y * 11),
                                                (juce::uint8)(x * y),
                                                (juce::uint8)(x % 3 == 0 ? 255 : 40 + 6 * (x + y))));
    return picture;
}

// A thin curved stroke, a wide stroke round a rounded box, a line running off the picture and a triangle
// partly outside it, under each kind of clip and fill.
void drawShapes(juce::Graphics& g, juce::Point<float> offset, Clip clip, Fill fill, float scale)
{
    g.addTransform(juce::AffineTransform::translation(offset));
    if (clip == Clip::rectangles)
    {
        juce::RectangleList<int> r;
        r.add({5, 5, 60, 50});
        r.add({40, 30, 70, 60});
        g.reduceClipRegion(r);
    }
    else if (clip == Clip::path)
    {
        juce::Path ellipse;
        ellipse.addEllipse(8.3f, 6.1f, 100.0f, 80.0f);
        reduceClipToPathInItsBounds(g, ellipse);
    }
    if (fill == Fill::colour)
        g.setColour(juce::Colour(0x9a203040u));
    else if (fill == Fill::gradient)
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xc0102030u), 0.0f, 0.0f,
                                               juce::Colour(0x40405060u), 110.0f, 90.0f, false));
    else if (fill == Fill::image)
    {
        g.setFillType(juce::FillType(pencilHatchTexture(), juce::AffineTransform::rotation(0.4f)));
        g.setOpacity(0.8f);
    }
    else
    {
        static const auto picture = smallPicture();
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.setFillType(juce::FillType(
            picture,
            juce::AffineTransform::translation(-13.0f, 7.0f).scaled(1.0f / scale).translated(-offset)));
        g.setOpacity(fill == Fill::picture ? 1.0f : 0.7f);
    }

    juce::Path curve;
    curve.startNewSubPath(12.2f, 14.7f);
    curve.quadraticTo(50.0f, 8.0f, 90.4f, 40.1f);
    strokePathInItsBounds(
        g, curve, juce::PathStrokeType(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    juce::Path box;
    box.addRoundedRectangle(20.5f, 20.2f, 60.0f, 50.0f, 12.0f);
    strokePathInItsBounds(g, box, juce::PathStrokeType(9.0f));
    drawLineInItsBounds(g, {-20.0f, 70.3f, 140.0f, 95.6f}, 2.2f);
    // Wholly outside the rectangles, and a wide stroke whose line lies outside them but whose width reaches
    // in.
    juce::Path corner;
    corner.startNewSubPath(112.0f, 92.0f);
    corner.quadraticTo(115.0f, 94.0f, 118.0f, 93.0f);
    strokePathInItsBounds(g, corner, juce::PathStrokeType(1.0f));
    juce::Path below;
    below.startNewSubPath(10.0f, 58.4f);
    below.lineTo(30.0f, 58.9f);
    strokePathInItsBounds(g, below, juce::PathStrokeType(9.0f));
    juce::Path triangle;
    triangle.addTriangle(70.0f, -10.0f, 130.0f, 50.0f, 40.0f, 60.0f);
    fillPathInItsBounds(g, triangle);
}

// Leaving the rows and columns a shape never reaches out of its edge table changes no pixel, at whole and
// fractional scales and offsets, with rectangle and path clips, and for colour, gradient and image fills; so
// do the runs of colour and of pictures put down untransformed that are blended four pixels at a time.
TEST(BoundedFill, DrawsThePixelsOfThePlainCalls)
{
    for (const float scale : {1.0f, 1.5f, 2.0f})
        for (const auto offset : {juce::Point<float>{}, juce::Point<float>{0.37f, -0.61f}})
            for (const auto clip : {Clip::none, Clip::rectangles, Clip::path})
                for (const auto fill :
                     {Fill::colour, Fill::gradient, Fill::image, Fill::translucentPicture, Fill::picture})
                {
                    const auto [bounded, plain] = bothWays(
                        120, 100, [&](juce::Graphics& g) { drawShapes(g, offset, clip, fill, scale); },
                        scale);
                    EXPECT_FALSE(blank(plain));
                    EXPECT_TRUE(identicalPixels(bounded, plain))
                        << "scale " << scale << ", offset " << offset.toString() << ", clip " << (int)clip
                        << ", fill " << (int)fill;
                }
}

// The SKETCH cube draws every fill, stroke and clip of its faces, shadow and ground through them.
TEST(BoundedFill, TheSketchCubeHasThePixelsOfThePlainCalls)
{
    test::CubeViewRig rig(300, 240);
    applyThemePalette(themeSketch);
    rig.paint(1.0f);
    for (const float scale : {1.0f, 2.0f})
    {
        const auto [bounded, plain] = bothWays(
            300, 240, [&](juce::Graphics& g) { rig.view->drawSketchCube(g); }, scale);
        EXPECT_FALSE(blank(plain));
        EXPECT_TRUE(identicalPixels(bounded, plain)) << "scale " << scale;
    }
}

} // namespace
} // namespace quorvane

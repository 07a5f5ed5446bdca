#include "CubeViewFixture.h"
#include "PixelChecks.h"

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::identicalPixels;
using test::pixelDistance;

struct TwistFrameCase
{
    const char* name;
    int theme;
    float scale;
};

class TwistFrames : public ::testing::TestWithParam<TwistFrameCase>
{
};

// The cached picture drawn in one go from the faces of the last paint, at the cache's own resolution.
juce::Image fullDrawing(CubeView& view, int theme, float scale)
{
    const auto& cache = view.getCubeCache();
    juce::Image image(juce::Image::ARGB, cache.getWidth(), cache.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    if (theme == themeRetro)
        view.drawRetroCube(g);
    else
        view.drawSketchCube(g);
    return image;
}

// While a layer turns, each frame starts from the picture without the turning layer and redraws only the rows
// the layer reaches; the frames must still have the pixels of a full drawing, and the picture without the
// layer is drawn once per twist and again whenever the theme, the pixel scale or the size changes.
TEST_P(TwistFrames, HaveThePixelsOfAFullDrawingAndFollowThemeScaleAndSize)
{
    const auto c = GetParam();
    const float otherScale = c.scale == 1.0f ? 2.0f : 1.0f;
    CubeViewRig rig(300, 240);
    applyThemePalette(c.theme);
    rig.view->wallClock = [] { return juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds(); };
    rig.paint(c.scale);
    EXPECT_TRUE(rig.view->getTwistBase().isNull()) << "a resting cube is drawn whole";

    rig.pushTwist({1, 1, 1});
    rig.render();
    rig.tick(1000.0);
    ASSERT_TRUE(rig.view->isTwisting());
    const double start = rig.view->getTwistStart(), duration = rig.view->getTwistDuration();

    // RETRO's frames are exact; SKETCH's moving frames may lie a little off the full drawing.
    const auto frameAt = [&](double share, float scale)
    {
        rig.now = start + share * duration;
        rig.paint(scale);
        const auto full = fullDrawing(*rig.view, c.theme, scale);
        if (c.theme == themeSketch)
        {
            const auto d = pixelDistance(rig.view->getCubeCache(), full);
            EXPECT_TRUE(rig.view->isCubeCacheApproximate());
            EXPECT_TRUE(d.withinMovingFrameBounds())
                << "at " << share << " of the twist, scale " << scale << ": " << d.meanLevels
                << " levels on average, " << 100.0 * d.farShare << " % of pixels far apart";
        }
        else
        {
            EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), full))
                << "at " << share << " of the twist, scale " << scale;
        }
        return rig.view->getTwistBaseKey();
    };

    const auto first = frameAt(0.3, c.scale);
    ASSERT_TRUE(rig.view->getTwistBase().isValid());
    EXPECT_EQ(frameAt(0.6, c.scale), first) << "the rest of the cube is not drawn again";

    applyThemePalette(c.theme); // the same theme chosen again counts as a change
    const auto afterTheme = frameAt(0.6, c.scale);
    EXPECT_NE(afterTheme, first);

    const auto afterScale = frameAt(0.6, otherScale);
    EXPECT_NE(afterScale, afterTheme);
    EXPECT_EQ(rig.view->getTwistBase().getWidth(), juce::roundToInt(300 * otherScale));

    rig.view->setSize(260, 240);
    EXPECT_NE(frameAt(0.6, otherScale), afterScale);
    EXPECT_EQ(rig.view->getTwistBase().getWidth(), juce::roundToInt(260 * otherScale));

    // The last frame, after the twist has ended, is the whole picture again.
    rig.tick(start + duration + 0.05);
    ASSERT_FALSE(rig.view->isTwisting());
    rig.paint(c.scale);
    EXPECT_FALSE(rig.view->isCubeCacheApproximate());
    EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), fullDrawing(*rig.view, c.theme, c.scale)));
}

// SKETCH moving frames take the pencil grain from kept tiles: built on the first moving frame, reused on the
// next, and built again when the theme, the pixel scale or the size changes. Every twisted layer, near and
// far, stays within the moving-frame bounds, the far one with still faces drawn over the turning ones.
TEST(SketchMovingFrames, KeepTheirGrainTilesUntilThemeScaleOrSizeChange)
{
    for (const int layer : {1, -1})
    {
        CubeViewRig rig(200, 160);
        applyThemePalette(themeSketch);
        rig.paint(1.0f);
        rig.pushTwist({1, layer, 1});
        rig.render();
        rig.tick(1000.0);
        ASSERT_TRUE(rig.view->isTwisting());
        const double start = rig.view->getTwistStart(), duration = rig.view->getTwistDuration();
        const auto& tiles = rig.view->getPencilTiles();

        const auto frameAt = [&](double share, float scale)
        {
            rig.now = start + share * duration;
            rig.paint(scale);
            const auto d =
                pixelDistance(rig.view->getCubeCache(), fullDrawing(*rig.view, themeSketch, scale));
            EXPECT_TRUE(d.withinMovingFrameBounds())
                << "layer " << layer << " at " << share << ", scale " << scale << ": " << d.meanLevels
                << " levels on average, " << 100.0 * d.farShare << " % of pixels far apart";
            return std::make_pair(tiles.getKey(), tiles.tilesBuilt());
        };

        const auto first = frameAt(0.4, 1.0f);
        EXPECT_GT(first.second, 0);
        const auto again = frameAt(0.4, 1.0f);
        EXPECT_EQ(again, first) << "the same frame again builds no tile";

        applyThemePalette(themeSketch);
        const auto afterTheme = frameAt(0.5, 1.0f);
        EXPECT_NE(afterTheme.first, first.first);
        EXPECT_GT(afterTheme.second, first.second);

        const auto afterScale = frameAt(0.5, 2.0f);
        EXPECT_NE(afterScale.first, afterTheme.first);
        EXPECT_GT(afterScale.second, afterTheme.second);

        rig.view->setSize(180, 160);
        const auto afterSize = frameAt(0.5, 2.0f);
        EXPECT_NE(afterSize.first, afterScale.first);
        EXPECT_GT(afterSize.second, afterScale.second);

        rig.tick(start + duration + 0.05);
        rig.paint(2.0f);
        EXPECT_FALSE(rig.view->isCubeCacheApproximate());
        EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), fullDrawing(*rig.view, themeSketch, 2.0f)));
    }
}

// A paint after the twist's time is up but before the tick that ends it shows the end of the twist: drawn in
// full, not the cheaper way.
TEST(SketchMovingFrames, TheEndOfATwistIsDrawnInFull)
{
    CubeViewRig rig(200, 160);
    applyThemePalette(themeSketch);
    rig.paint(1.0f);
    rig.pushTwist({0, 1, 1});
    rig.render();
    rig.tick(1000.0);
    rig.now = rig.view->getTwistStart() + 0.5 * rig.view->getTwistDuration();
    rig.paint(1.0f);
    EXPECT_TRUE(rig.view->isCubeCacheApproximate());
    rig.now = rig.view->getTwistStart() + rig.view->getTwistDuration() + 0.004;
    rig.paint(1.0f);
    ASSERT_TRUE(rig.view->isTwisting());
    EXPECT_FALSE(rig.view->isCubeCacheApproximate());
    EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), fullDrawing(*rig.view, themeSketch, 1.0f)));
}

INSTANTIATE_TEST_SUITE_P(Looks, TwistFrames,
                         ::testing::Values(TwistFrameCase{"retro", themeRetro, 1.0f},
                                           TwistFrameCase{"retro_x2", themeRetro, 2.0f},
                                           TwistFrameCase{"sketch", themeSketch, 1.0f},
                                           TwistFrameCase{"sketch_x2", themeSketch, 2.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace quorvane

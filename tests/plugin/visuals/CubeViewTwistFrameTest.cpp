#include "CubeViewFixture.h"
#include "PixelChecks.h"

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::identicalPixels;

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

    const auto frameAt = [&](double share, float scale)
    {
        rig.now = start + share * duration;
        rig.paint(scale);
        EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), fullDrawing(*rig.view, c.theme, scale)))
            << "at " << share << " of the twist, scale " << scale;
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
    EXPECT_TRUE(identicalPixels(rig.view->getCubeCache(), fullDrawing(*rig.view, c.theme, c.scale)));
}

INSTANTIATE_TEST_SUITE_P(Looks, TwistFrames,
                         ::testing::Values(TwistFrameCase{"retro", themeRetro, 1.0f},
                                           TwistFrameCase{"retro_x2", themeRetro, 2.0f},
                                           TwistFrameCase{"sketch", themeSketch, 1.0f},
                                           TwistFrameCase{"sketch_x2", themeSketch, 2.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace quorvane

#include "CubeViewFixture.h"

#include <algorithm>
#include <map>

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::ReferenceView;
using test::saveArtefact;

struct RenderCase
{
    const char* name;
    int theme;
};

class CubeViewRendering : public ::testing::TestWithParam<RenderCase>
{
};

// Every visible sticker shows its colour at its centre; the screenshot is kept for a person to look at.
TEST_P(CubeViewRendering, DrawsTheTwentySevenVisibleFaces)
{
    const auto c = GetParam();
    CubeViewRig rig(584, 460);
    applyThemePalette(c.theme);
    const auto image = rig.paint();
    ASSERT_EQ(rig.view->getFaces().size(), 27u);
    EXPECT_TRUE(saveArtefact(image, juce::String("cube-") + c.name + ".png"));

    int matching = 0;
    for (const auto& f : rig.view->getFaces())
    {
        const auto centre = (f.stickerCorners[0] + f.stickerCorners[2]) / 2.0f;
        const auto pixel = image.getPixelAt(juce::roundToInt(centre.x), juce::roundToInt(centre.y));
        const auto colour = themeColour(5 + f.colour);
        // The sticker's hue shows through the lighting (plain) or its faint neon fill (VECTOR).
        if (std::abs(pixel.getHue() - colour.getHue()) < 0.06f || colour.getSaturation() < 0.2f)
            ++matching;
    }
    EXPECT_EQ(matching, 27);

    // Mid-twist the turning layer is drawn rotated: where the front's top row was, the left side's top row
    // has come round; the bottom row has not moved.
    std::map<int, juce::Point<int>> centres;
    for (const auto& f : rig.view->getFaces())
        centres[f.stickerIndex] = ((f.stickerCorners[0] + f.stickerCorners[2]) / 2.0f).roundToInt();
    rig.pushTwist({1, 1, 1});
    rig.render();
    rig.tick(1000.0);
    rig.now = 1000.09;
    const auto twisting = rig.paint();
    EXPECT_TRUE(saveArtefact(twisting, juce::String("cube-") + c.name + "-twisting.png"));
    for (int sticker : {18, 19, 20})
    {
        const auto at = centres.at(sticker);
        EXPECT_NE(image.getPixelAt(at.x, at.y), twisting.getPixelAt(at.x, at.y)) << sticker;
    }
    for (int sticker : {24, 25, 26, 15, 16, 17})
    {
        const auto at = centres.at(sticker);
        EXPECT_EQ(image.getPixelAt(at.x, at.y), twisting.getPixelAt(at.x, at.y)) << sticker;
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, CubeViewRendering,
                         ::testing::Values(RenderCase{"arcade", themeArcade},
                                           RenderCase{"vector", themeVector}, RenderCase{"blossom", 15},
                                           RenderCase{"slate", themeSlate}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CubeViewPainting, PlainStickerShadingFollowsTheLight)
{
    CubeViewRig rig;
    const auto image = rig.paint();
    for (const auto& f : rig.view->getFaces())
    {
        const auto centre = (f.stickerCorners[0] + f.stickerCorners[2]) / 2.0f;
        const auto expected = themeColour(5 + f.colour).withMultipliedBrightness(0.45f + 0.65f * f.light);
        const auto pixel = image.getPixelAt(juce::roundToInt(centre.x), juce::roundToInt(centre.y));
        EXPECT_NEAR(pixel.getRed(), expected.getRed(), 2) << f.stickerIndex;
        EXPECT_NEAR(pixel.getGreen(), expected.getGreen(), 2) << f.stickerIndex;
        EXPECT_NEAR(pixel.getBlue(), expected.getBlue(), 2) << f.stickerIndex;
    }
}

TEST(CubeViewPainting, BackdropGlowOnlyOutsideSlateAndSession)
{
    CubeViewRig rig;
    const struct
    {
        int theme;
        bool glow;
    } cases[] = {
        {themeArcade, true}, {themeVector, true}, {12, true}, {themeSlate, false}, {themeSession, false}};
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        const auto image = rig.paint();
        // 210 px left of the centre: inside the glow's 250-px radius, beside the cube.
        const auto inside = image.getPixelAt(40, 250);
        const auto corner = image.getPixelAt(2, 2);
        EXPECT_EQ(corner.getAlpha(), 0) << c.theme;
        if (c.glow)
            EXPECT_GT(inside.getAlpha(), 0) << c.theme;
        else
            EXPECT_EQ(inside.getAlpha(), 0) << c.theme;
    }
}

TEST(CubeViewPainting, VectorGridAndScanlines)
{
    CubeViewRig rig;
    applyThemePalette(themeVector);
    const auto image = rig.paint();
    // Grid every 40 px (1 px wide), dark scanlines on two of every four rows.
    const auto onLine = image.getPixelAt(40, 6), offLine = image.getPixelAt(41, 6);
    EXPECT_GT(onLine.getAlpha(), offLine.getAlpha());
    const auto scan = image.getPixelAt(41, 4), clear = image.getPixelAt(41, 6);
    EXPECT_GT(scan.getAlpha(), clear.getAlpha());

    // A narrow view gets no vertical grid line: above the cube, every column of a row looks alike apart from
    // the backdrop glow's smooth fall-off.
    CubeViewRig narrow(40, 300);
    const auto thin = narrow.paint();
    for (int x = 1; x < 40; ++x)
        EXPECT_LE(std::abs(thin.getPixelAt(x, 6).getAlpha() - thin.getPixelAt(x - 1, 6).getAlpha()), 1) << x;
}

TEST(CubeViewPainting, DeviceScaleTwoDrawsTheSamePicture)
{
    CubeViewRig rig;
    for (int theme : {themeArcade, themeRetro, themeSketch})
    {
        applyThemePalette(theme);
        const auto one = rig.paint(1.0f);
        const auto two = rig.paint(2.0f);
        ASSERT_EQ(two.getWidth(), 1000);
        const ReferenceView ref;
        const auto centre = ref.stickerCentre(rig.view->getCube().stickers[22]);
        const auto a = one.getPixelAt(juce::roundToInt(centre.x), juce::roundToInt(centre.y));
        const auto b = two.getPixelAt(juce::roundToInt(2 * centre.x), juce::roundToInt(2 * centre.y));
        EXPECT_NEAR(a.getRed(), b.getRed(), 3) << theme;
        EXPECT_NEAR(a.getGreen(), b.getGreen(), 3) << theme;
        EXPECT_NEAR(a.getBlue(), b.getBlue(), 3) << theme;
    }
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

// A resting cube is drawn directly once, then kept as a picture: the kept picture is the same pixels, and an
// orbit draws afresh.
TEST(CubeViewPainting, RestingCubeKeepsItsPicture)
{
    for (int theme : {themeArcade, themeVector, themeSlate})
        for (float scale : {1.0f, 2.0f})
        {
            CubeViewRig rig;
            applyThemePalette(theme);
            const auto direct = rig.paint(scale);
            const auto kept = rig.paint(scale);
            const auto blitted = rig.paint(scale);
            EXPECT_TRUE(samePixels(direct, kept)) << theme << " " << scale;
            EXPECT_TRUE(samePixels(direct, blitted)) << theme << " " << scale;

            rig.press({4.0f, 4.0f});
            rig.dragTo({30.0f, 4.0f});
            EXPECT_FALSE(samePixels(direct, rig.paint(scale))) << theme << " " << scale;
        }
}

// How far apart two pictures of equal size are: the mean difference of the channels in levels and the share
// of pixels with a channel more than 16 levels apart.
std::pair<double, double> apart(const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    int far = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            const int d[4] = {std::abs(p.getAlpha() - q.getAlpha()), std::abs(p.getRed() - q.getRed()),
                              std::abs(p.getGreen() - q.getGreen()), std::abs(p.getBlue() - q.getBlue())};
            sum += (d[0] + d[1] + d[2] + d[3]) / 4.0;
            far += *std::max_element(d, d + 4) > 16 ? 1 : 0;
        }
    const double n = (double)a.getWidth() * (double)a.getHeight();
    return {sum / n, (double)far / n};
}

// A view that sits between device pixels (a window scale such as 1.05) keeps its pictures on the device's
// own grid, so they blit back instead of being resampled: the pixels of drawing the cube straight onto the
// device but for the rounding of the larger coordinates there (a few levels at a few pixels), and a new
// placement between pixels draws them again.
TEST(CubeViewPainting, PicturesBetweenDevicePixelsAreTheDirectDrawing)
{
    const auto placed = [](float scale, juce::Point<float> origin)
    { return juce::AffineTransform::scale(scale).translated(origin); };
    const auto paintAt = [](CubeView& view, const juce::AffineTransform& t, bool direct)
    {
        juce::Image image(juce::Image::ARGB, 640, 620, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(t);
        if (!direct)
            view.paint(g);
        else if (currentThemeIndex == themeRetro)
        {
            view.drawRetroCube(g);
            view.drawRetroClock(g);
        }
        else
            view.drawSketchCube(g);
        return image;
    };
    for (const auto& [scale, origin] : {std::pair<float, juce::Point<float>>{1.05f, {18.9f, 84.35f}},
                                        {2.1f, {3.15f, 0.6f}},
                                        {1.0f, {7.5f, 2.25f}}})
    {
        const auto t = placed(scale, origin);
        for (int theme : {themeArcade, themeVector})
        {
            CubeViewRig rig;
            applyThemePalette(theme);
            const auto direct = paintAt(*rig.view, t, false);
            for (const char* what : {"kept", "blitted"})
            {
                const auto [mean, far] = apart(direct, paintAt(*rig.view, t, false));
                EXPECT_LT(mean, 0.05) << theme << " " << what << " at " << scale;
                EXPECT_LT(far, 0.001) << theme << " " << what << " at " << scale;
            }
        }
        for (int theme : {themeRetro, themeSketch})
        {
            CubeViewRig rig;
            rig.view->wallClock = [] { return juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds(); };
            applyThemePalette(theme);
            const auto cached = paintAt(*rig.view, t, false);
            const auto key = rig.view->getCubeCacheKey();
            {
                const auto [mean, far] = apart(cached, paintAt(*rig.view, t, true));
                EXPECT_LT(mean, 0.05) << theme << " at " << scale;
                EXPECT_LT(far, 0.001) << theme << " at " << scale;
            }
            paintAt(*rig.view, placed(scale, origin + juce::Point<float>(0.25f, 0.0f)), false);
            EXPECT_NE(rig.view->getCubeCacheKey(), key) << theme << " at " << scale;
        }
    }
}

TEST(CubeViewPainting, RetroAndSketchReuseTheirPictureUntilSomethingChanges)
{
    for (int theme : {themeRetro, themeSketch})
    {
        CubeViewRig rig;
        applyThemePalette(theme);
        rig.paint();
        const auto key = rig.view->getCubeCacheKey();
        const auto* pixels = rig.view->getCubeCache().getPixelData();
        EXPECT_EQ(rig.view->getCubeCache().getWidth(), 500);

        rig.paint();
        EXPECT_EQ(rig.view->getCubeCacheKey(), key) << theme;
        EXPECT_EQ(rig.view->getCubeCache().getPixelData(), pixels) << theme; // not redrawn

        rig.paint(0.5f); // below 1 counts as 1
        EXPECT_EQ(rig.view->getCubeCacheKey(), key) << theme;

        rig.paint(2.0f);
        EXPECT_NE(rig.view->getCubeCacheKey(), key) << theme;
        EXPECT_EQ(rig.view->getCubeCache().getWidth(), 1000) << theme;

        rig.paint();
        EXPECT_EQ(rig.view->getCubeCacheKey(), key) << theme;
        applyThemePalette(theme); // re-selecting the theme redraws
        rig.paint();
        EXPECT_NE(rig.view->getCubeCacheKey(), key) << theme;

        // A moving cube redraws on every frame.
        const auto resting = rig.view->getCubeCacheKey();
        rig.pushTwist({0, 1, 1});
        rig.render();
        rig.tick(1000.0);
        rig.now = 1000.1;
        rig.paint();
        EXPECT_NE(rig.view->getCubeCacheKey(), resting) << theme;
    }
}

} // namespace
} // namespace quorvane

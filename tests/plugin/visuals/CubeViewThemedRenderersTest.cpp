/*
 * Renders the cube view off screen in its retro, sketch and throwed looks and checks the pixels,
 * caches and drip physics behind them. A test builds a rig, applies a palette, fixes what would
 * vary (random seed, wall clock) and paints; the paint fills the faces, mask and composite that
 * the test then reads through the view's accessors. Particle tests skip painting: they write drips
 * and drops straight into the view's set and call stepParticles with chosen time steps. The
 * palette is shared state outside the rigs, so a test has to apply the look it needs, and one that
 * alters the colours puts them back.
 */
#include "CubeViewFixture.h"
#include "PixelChecks.h"
#include "visuals/ThemeDrawing.h"

#include <numeric>

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::drawn;
using test::identicalPixels;
using test::saveArtefact;

// Seeds the kicks and drops so that THROWED screenshots repeat.
constexpr juce::int64 dripSeed = 77;

struct ThemedCase
{
    // Goes into both the screenshot's file name and the test's name, so it has to be unique among
    // the cases.
    const char* name;
    int theme;
    float scale;
};

class ThemedCubeRendering : public ::testing::TestWithParam<ThemedCase>
{
};

// At rest and mid-twist each look draws its own cube; the screenshots are kept for a person to look at.
TEST_P(ThemedCubeRendering, DrawsAtRestAndMidTwist)
{
    const auto c = GetParam();
    CubeViewRig rig(584, 460);
    applyThemePalette(c.theme);
    rig.view->seedDripRandomForTesting(dripSeed);
    // Without a fixed clock, two retro paints could differ in their time stamp. Months count from
    // zero, so 2 is March.
    rig.view->wallClock = [] { return juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds(); };
    const auto resting = rig.paint(c.scale);
    // Three sides of the cube face the viewer, with nine stickers each. The faces are there to
    // count because the paint above has built them.
    EXPECT_EQ(rig.view->getFaces().size(), 27u);
    EXPECT_EQ(resting.getWidth(), juce::roundToInt(584 * c.scale));
    EXPECT_TRUE(saveArtefact(resting, juce::String("cube-") + c.name + ".png"));
    // Nothing ticks between the two paints, so a difference here would mean that drawing itself
    // changes state or draws random numbers.
    EXPECT_TRUE(identicalPixels(resting, rig.paint(c.scale)));

    // The twist is queued, picked up by the render and then advanced by ticks.
    rig.pushTwist({1, 1, 1});
    rig.render();
    // Seven ticks, from 1000.0 to about 1000.096, which have to end before the twist does.
    for (double t = 1000.0; t < 1000.1; t += 0.016)
        rig.tick(t);
    // Stops here if the twist has already ended, since the picture below would then be of a cube
    // at rest.
    ASSERT_TRUE(rig.view->isTwisting());
    const auto twisting = rig.paint(c.scale);
    EXPECT_TRUE(saveArtefact(twisting, juce::String("cube-") + c.name + "-twisting.png"));
    EXPECT_FALSE(identicalPixels(resting, twisting));
}

INSTANTIATE_TEST_SUITE_P(
    Looks, ThemedCubeRendering,
    ::testing::Values(ThemedCase{"retro", themeRetro, 1.0f}, ThemedCase{"retro-x2", themeRetro, 2.0f},
                      ThemedCase{"sketch", themeSketch, 1.0f}, ThemedCase{"sketch-x2", themeSketch, 2.0f},
                      ThemedCase{"throwed", themeThrowed, 1.0f},
                      ThemedCase{"throwed-x2", themeThrowed, 2.0f}),
    [](const auto& p) { return juce::String(p.param.name).replace("-", "_").toStdString(); });

// ---- SKETCH ----

struct SketchRig : CubeViewRig
{
    SketchRig() : CubeViewRig(500, 500)
    {
        applyThemePalette(themeSketch);
        paint(); // builds the faces
    }
    // Calls the sketch drawing directly on an image of its own instead of going through paint, so
    // that changes a test makes to the faces reach the picture as they are. What is not drawn on
    // stays transparent.
    juce::Image sketch()
    {
        return drawn(500, 500, [this](juce::Graphics& g) { view->drawSketchCube(g); });
    }
};

TEST(SketchCube, IgnoresThePaletteAndRepeatsExactly)
{
    SketchRig rig;
    const auto first = rig.sketch();
    EXPECT_TRUE(identicalPixels(first, rig.sketch()));
    // Overwrites the shared palette. If the sketch took even one colour from it, the next picture
    // would differ from the first.
    for (auto& colour : themePalette.theme)
        colour = juce::Colours::red;
    for (auto& colour : themePalette.ui)
        colour = juce::Colours::red;
    EXPECT_TRUE(identicalPixels(first, rig.sketch()));
    // The palette outlives this rig, so the red must not be left for later tests in the same
    // process.
    applyThemePalette(themeSketch);
}

// A sticker's strokes follow its index: a new index on one face redraws that face only.
TEST(SketchCube, StickerIndexChangesOnlyItsOwnCell)
{
    SketchRig rig;
    const auto before = rig.sketch();
    // Held by reference: the edit below has to reach the view's own face, and the same face
    // supplies the cell afterwards.
    auto& faces = rig.view->facesForTesting();
    auto& face = faces.back(); // nearest, drawn last
    // Adding 17 modulo 54 always gives a different index and keeps it within 0 to 53; 40, for
    // example, becomes 3.
    face.stickerIndex = (face.stickerIndex + 17) % 54;
    const auto after = rig.sketch();
    const auto changed = test::changedArea(before, after);
    // An empty area would mean that the index has no effect on the strokes, and the containment
    // check below would say nothing.
    ASSERT_FALSE(changed.isEmpty());
    // The margin of 10 pixels leaves room for strokes that run over the edge of the cell.
    const auto cell = face.cellPath.getBounds().expanded(10.0f).getSmallestIntegerContainer();
    EXPECT_TRUE(cell.contains(changed)) << changed.toString() << " outside " << cell.toString();
}

TEST(SketchCube, WithoutFacesOnlyShadowScribblesAndGroundLine)
{
    SketchRig rig;
    // The faces stay empty because sketch() does not go through paint.
    rig.view->facesForTesting().clear();
    const auto image = rig.sketch();
    // The drawing's unit length, here 85 pixels. The limits below then come to 250 + 186.15 - 6 =
    // 430.15 and 250 + 230.35 + 6 = 486.35, so ink may lie in rows 431 to 486.
    const float s = 500 * 0.17f;
    int inked = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                ++inked;
                EXPECT_GE(y, 250 + 2.19f * s - 6) << x;
                EXPECT_LE(y, 250 + 2.71f * s + 6) << x;
            }
    // The limits inside the loop hold trivially for a blank picture; this makes sure that there is
    // something to check.
    EXPECT_GT(inked, 1000);
    saveArtefact(image, "sketch-no-faces.png");
}

// Mean brightness, from 0 to 1, of an area of the sketch laid on paper. The sketch is transparent
// between its strokes, so it needs an opaque ground before brightness means anything. The area
// must not be empty, as its width and height are divisors, and should lie within the image,
// because pixels outside read as black.
float meanLevel(const juce::Image& sketch, juce::Rectangle<int> area)
{
    juce::Image onPaper(juce::Image::RGB, sketch.getWidth(), sketch.getHeight(), true);
    {
        // The inner scope ends the graphics context before the pixels are read, so that all
        // drawing has reached the image.
        juce::Graphics g(onPaper);
        g.fillAll(sketchPaperColour);
        g.drawImageAt(sketch, 0, 0);
    }
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += onPaper.getPixelAt(x, y).getBrightness();
    return (float)(sum / area.getWidth() / area.getHeight());
}

TEST(SketchCube, ColourFourIsShadedDarkerThanColourZero)
{
    SketchRig rig;
    auto& face = rig.view->facesForTesting().back();
    // A square in the middle of the sticker, 0.4 of an edge wide, with corners 0 and 2 taken as a
    // diagonal. Keeping to the middle leaves out the outlines, so that the shading alone decides
    // the mean.
    const auto area = juce::Rectangle<float>(face.stickerCorners[0], face.stickerCorners[2])
                          .withSizeKeepingCentre(face.edgeLength * 0.4f, face.edgeLength * 0.4f)
                          .toNearestInt();
    face.colour = 0;
    const float light = meanLevel(rig.sketch(), area);
    face.colour = 4;
    const float dark = meanLevel(rig.sketch(), area);
    // The margin is on the 0 to 1 brightness scale, so a difference of mere rounding does not
    // pass.
    EXPECT_LT(dark, light - 0.08f) << light << " " << dark;
}

// ---- RETRO ----

juce::Image overGrey(const juce::Image& image)
{
    // An opaque mid-grey ground makes the scanlines visible where the view paints nothing else;
    // over black a darkened row would look like its neighbour.
    juce::Image out(juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    juce::Graphics g(out);
    g.fillAll(juce::Colour(0xff808080));
    g.drawImageAt(image, 0, 0);
    return out;
}

TEST(RetroCube, ScanlinesDarkenEveryThirdRow)
{
    for (const int scale : {1, 2})
    {
        CubeViewRig rig(584, 460);
        applyThemePalette(themeRetro);
        const auto image = overGrey(rig.paint((float)scale));
        // Scanlines are sized in view units, so their period grows with the scale: 3 device rows
        // at scale 1 and 6 at scale 2.
        const int period = 3 * scale, w = image.getWidth(), mid = image.getHeight() / 2;
        // Samples a strip 40 view pixels wide at the right edge, around mid height.
        for (int x = w - 40 * scale; x < w; x += 7)
            for (int y = mid - 30 * scale; y < mid + 30 * scale; ++y)
            {
                if (y % period != 0)
                    continue;
                // Row y is the first of a period, and the row one view pixel further down is
                // outside the dark line. The two can be compared directly only where the picture
                // beneath is the same in both.
                const auto dark = image.getPixelAt(x, y), below = image.getPixelAt(x, y + scale);
                // A dark row keeps 214/255 of the light. Plain grey 128 becomes 128 * 214 / 255 =
                // 107, and the tolerance of 2 covers rounding in the blend.
                EXPECT_NEAR(dark.getRed(), below.getRed() * 214 / 255, 2) << scale << " " << x << "," << y;
                EXPECT_NEAR(dark.getBlue(), below.getBlue() * 214 / 255, 2) << scale << " " << x << "," << y;
            }
        // Rows inside a period are alike.
        EXPECT_EQ(image.getPixelAt(w - 20 * scale, mid - mid % period + scale),
                  image.getPixelAt(w - 20 * scale, mid - mid % period + 2 * scale - 1));
    }
}

TEST(RetroCube, MarqueeKeepsItsSizeBelowAndAboveItsLimits)
{
    // Draws the marquee for a given view width into an image of constant size, so that two results
    // differ only if the marquee itself does.
    const auto marquee = [](int viewWidth)
    {
        CubeViewRig rig(viewWidth, 460);
        applyThemePalette(themeRetro);
        return drawn(300, 160, [&](juce::Graphics& g) { rig.view->drawRetroMarquee(g); });
    };
    const auto narrow = marquee(300);
    // Equal pictures at 300 and 400 show the lower limit, and at 700 and 900 the upper one. The
    // last comparison makes sure that the size does change in between.
    EXPECT_TRUE(identicalPixels(narrow, marquee(400)));
    const auto wide = marquee(700);
    EXPECT_TRUE(identicalPixels(wide, marquee(900)));
    EXPECT_FALSE(identicalPixels(narrow, wide));
    saveArtefact(wide, "retro-marquee.png");
}

TEST(RetroCube, ClockTextFromTheLocalCalendar)
{
    const struct
    {
        // The month counts from zero, so 11 is December. The expected texts show 1981 whatever the
        // year, a day padded to two digits and an hour without padding.
        int year, month, day, hours, minutes, seconds;
        const char* text;
    } cases[] = {
        {2024, 2, 5, 9, 5, 33, "MAR.05 1981  9:05:33"},
        {2023, 11, 31, 23, 59, 0, "DEC.31 1981  23:59:00"},
        {2025, 0, 1, 0, 0, 7, "JAN.01 1981  0:00:07"},
    };
    for (auto c : cases)
    {
        // The final true reads the fields as local time. The text is made from the local calendar
        // too, so the result does not depend on the machine's time zone.
        const auto ms =
            juce::Time(c.year, c.month, c.day, c.hours, c.minutes, c.seconds, 0, true).toMilliseconds();
        EXPECT_EQ(CubeView::retroClockText(ms), c.text);
        // The last millisecond of the same second: the clock has to cut fractions off, not round
        // them up.
        EXPECT_EQ(CubeView::retroClockText(ms + 999), c.text);
    }
}

// The time stamp is drawn over the cached picture on every paint; the picture stays as it was.
TEST(RetroCube, ClockIsDrawnOnEveryPaintOutsideTheCache)
{
    CubeViewRig rig(584, 460);
    applyThemePalette(themeRetro);
    juce::int64 now = juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds();
    // Captured by reference, so that adding to now moves the view's clock without touching the
    // view. It must therefore outlive the paints.
    rig.view->wallClock = [&now] { return now; };
    const auto first = rig.paint();
    const auto key = rig.view->getCubeCacheKey();
    const auto* pixels = rig.view->getCubeCache().getPixelData();
    now += 1000;
    const auto second = rig.paint();
    EXPECT_EQ(rig.view->getCubeCacheKey(), key);
    // The key alone could stay the same while the image was replaced; the same pixel storage shows
    // that the cached picture was kept.
    EXPECT_EQ(rig.view->getCubeCache().getPixelData(), pixels);
    const auto changed = test::changedArea(first, second);
    ASSERT_FALSE(changed.isEmpty());
    // The stamp's corner at the bottom left: x from 0 to 290 and y from 420 to 460.
    EXPECT_TRUE(juce::Rectangle<int>(0, 460 - 40, 290, 40).contains(changed)) << changed.toString();
}

// ---- THROWED ----

Drip drip(float height, float restHeight, float lift = 0, float sway = 0, float swayVelocity = 0,
          float width = 0.1f, float x = 0.5f)
{
    // The helper takes its arguments in another order than the fields, with height and rest height
    // first, so that a test names just the values it cares about.
    return {x, height, restHeight, lift, sway, swayVelocity, width};
}

TEST(ThrowedParticles, StepFollowsTheTable)
{
    CubeViewRig rig;
    auto& set = rig.view->dripSetForTesting();
    const struct
    {
        const char* what;
        Drip before;
        double elapsed;
        // Expected state after one step. In the first case lift decays first, to 0.2 * exp(-0.04)
        // = 0.1922, and height then grows by (0.175 + 0.1922) * 0.016 to 0.5059. The swing
        // likewise updates its velocity first, to 0.3 - 4.58 * 0.016 = 0.2267, and moves by that
        // new velocity, to 0.1036. Swapping either order would miss the tolerance.
        float height, lift, sway, swayVelocity;
        // In the overshoot case the limit is 1.55 * 1 + 0.5 = 2.05. A height of 2.2 is over it and
        // releases a drop even though no time passes, leaving the drip at 0.45.
        int drops;
    } cases[] = {
        // The spring and the relaxation, one 16-ms step.
        {"relaxes", drip(0.5f, 1.0f, 0.2f, 0.1f, 0.3f), 0.016,
         0.5f + (0.5f * 0.35f + 0.2f * std::exp(-0.04f)) * 0.016f, 0.2f * std::exp(-0.04f),
         0.1f + (0.3f + (-3.8f - 0.78f) * 0.016f) * 0.016f, 0.3f + (-3.8f - 0.78f) * 0.016f, 0},
        // Long gaps step by 0.05 at most; negative gaps by nothing.
        {"long gap", drip(0.5f, 1.0f), 0.2, 0.5f + 0.5f * 0.35f * 0.05f, 0, 0, 0, 0},
        {"negative gap", drip(0.5f, 1.0f, 0.3f), -1.0, 0.5f, 0.3f, 0, 0, 0},
        // Overshooting 1.55 x rest + 0.5 lets a drop go and shortens the drip.
        {"overshoot", drip(2.2f, 1.0f, 0.0f), 0.0, 0.45f, 0.0f, 0, 0, 1},
        // Never shorter than 0.05.
        {"floor", drip(0.01f, 0.02f), 0.016, 0.05f, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        set.drips = {c.before};
        // Drops of an earlier case would otherwise be counted in this one.
        set.drops.clear();
        rig.view->stepParticles(c.elapsed);
        const auto& d = set.drips[0];
        EXPECT_NEAR(d.height, c.height, 1e-5f) << c.what;
        EXPECT_NEAR(d.lift, c.lift, 1e-5f) << c.what;
        EXPECT_NEAR(d.sway, c.sway, 1e-5f) << c.what;
        EXPECT_NEAR(d.swayVelocity, c.swayVelocity, 1e-5f) << c.what;
        EXPECT_EQ((int)set.drops.size(), c.drops) << c.what;
    }

    // The released drop starts at the drip's tip with its motion.
    set.drips = {drip(3.0f, 1.0f, 2.0f, 0.4f, 1.5f, 0.1f, 0.3f)};
    set.drops.clear();
    // With no elapsed time neither the drip nor the new drop moves, so the drop's starting values
    // can be read directly. The height of 3.0 is past the limit of 2.05.
    rig.view->stepParticles(0.0);
    ASSERT_EQ(set.drops.size(), 1u);
    const auto& drop = set.drops[0];
    // The sway is turned into an angle, here 0.14. The tip of a drip 3 long then lies at about
    // 0.419 across and 2.971 down, to which the drop adds 0.12.
    const float a = 0.35f * 0.4f;
    EXPECT_NEAR(drop.dx, std::sin(a) * 3.0f, 1e-5f);
    EXPECT_NEAR(drop.dy, std::cos(a) * 3.0f + 0.08f + 0.04f, 1e-5f);
    EXPECT_NEAR(drop.vx, 0.08f * 1.5f, 1e-5f);
    EXPECT_NEAR(drop.vy, 0.6f * 2.0f, 1e-5f);
    EXPECT_NEAR(drop.size, 0.095f, 1e-5f);
    EXPECT_FLOAT_EQ(drop.x, 0.3f);
    EXPECT_EQ(set.drips[0].height, 0.45f);
    EXPECT_EQ(set.drips[0].lift, 0.0f);
}

// Only drips longer than 2 at rest let go on their own, and the others draw no random number at all.
TEST(ThrowedParticles, SpontaneousDropsOnlyFromTheLongDrips)
{
    CubeViewRig rig;
    auto& set = rig.view->dripSetForTesting();
    // The first drip sits exactly on the boundary of 2 and must not count as long. Both start at
    // their rest height, so they neither grow nor overshoot.
    set.drips = {drip(2.0f, 2.0f), drip(1.0f, 1.0f)};
    set.drops.clear();
    rig.view->seedDripRandomForTesting(5);
    for (int i = 0; i < 2000; ++i)
        rig.view->stepParticles(0.05);
    EXPECT_TRUE(set.drops.empty());
    // A generator with the same seed that has not been used: if its next number equals the set's,
    // the 2000 steps above drew none.
    juce::Random reference(5);
    EXPECT_EQ(set.random.nextInt(), reference.nextInt());

    // The overshoot limit for this drip is 1.55 * 2.6 + 0.5 = 4.53, which it cannot reach by
    // growing towards 2.6, so the releases counted here are spontaneous ones.
    set.drips = {drip(2.6f, 2.6f, 0, 0, 0, 0.07f)};
    int released = 0;
    for (int i = 0; i < 20 * 60 * 5; ++i) // five minutes
    {
        const auto before = set.drops.size();
        rig.view->stepParticles(0.05);
        if (set.drops.size() > before)
        {
            ++released;
            // Such a release shortens the drip to 0.7 of its length, 1.82 here, and not to 0.45 as
            // an overshoot does. The tolerance covers a step of regrowth, about 0.78 * 0.35 * 0.05
            // = 0.014.
            EXPECT_NEAR(set.drips[0].height, 0.7f * 2.6f, 0.02f);
            // The drop starts at 0.3 and already falls in the step that released it, gaining 16 *
            // 0.05 to reach 1.1.
            EXPECT_FLOAT_EQ(set.drops.back().vy, 0.3f + 16.0f * 0.05f);
            EXPECT_FLOAT_EQ(set.drops.back().size, 0.8f * 0.07f);
        }
    }
    EXPECT_GT(released, 2);
}

TEST(ThrowedParticles, DropsFallAndLeaveInOrder)
{
    CubeViewRig rig;
    auto& set = rig.view->dripSetForTesting();
    set.drips.clear();
    // The values are dx, dy, vx, vy, size and x, and x serves as a label. The first drop moves to
    // 11.99 + 10.16 * 0.01 = 12.0916 and leaves in that very step; the third is already beyond at
    // 12.5.
    set.drops = {{0, 11.99f, 0, 10, 0.1f, 0.1f},
                 {0, 1, 2, 0, 0.1f, 0.2f},
                 {0, 12.5f, 0, 0, 0.1f, 0.3f},
                 {0, 2, 0, 0, 0.1f, 0.4f}};
    rig.view->stepParticles(0.01);
    ASSERT_EQ(set.drops.size(), 2u);
    // The second and the fourth drop remain, in their old order.
    EXPECT_FLOAT_EQ(set.drops[0].x, 0.2f);
    EXPECT_FLOAT_EQ(set.drops[1].x, 0.4f);
    EXPECT_FLOAT_EQ(set.drops[0].vy, 0.16f);
    // Velocity is updated before position, so the drop already moves by 0.16 in its first step.
    EXPECT_FLOAT_EQ(set.drops[0].dy, 1.0f + 0.16f * 0.01f);
    EXPECT_FLOAT_EQ(set.drops[0].dx, 0.02f);
}

// A kick on every tick for ten minutes: one release per drip per step, and fallen drops leave, so the drops
// stay few.
TEST(ThrowedParticles, DropsStayBoundedUnderConstantKicks)
{
    CubeViewRig rig;
    rig.view->seedDripRandomForTesting(dripSeed);
    const auto& set = rig.view->getDripSet();
    size_t most = 0;
    // 37500 steps of 16 ms.
    for (int tick = 0; tick < 10 * 60 * 1000 / 16; ++tick)
    {
        rig.view->kickDrips(false);
        rig.view->stepParticles(0.016);
        most = std::max(most, set.drops.size());
    }
    RecordProperty("mostDrops", (int)most);
    EXPECT_LT(most, 128u);
    // Guards against the upper bound passing merely because the kicks released nothing.
    EXPECT_GT(most, 0u);
}

struct ThrowedRig : CubeViewRig
{
    // Unlike SketchRig this does not paint, so a test has to call paint before it reads the mask
    // or the composite.
    ThrowedRig() : CubeViewRig(500, 500)
    {
        applyThemePalette(themeThrowed);
        view->seedDripRandomForTesting(dripSeed);
    }
};

juce::Colour maskAt(const ThrowedRig& rig, juce::Point<float> at)
{
    // Takes view coordinates for mask pixels, which holds for a paint at scale 1.
    return rig.view->getThrowedMask().getPixelAt(juce::roundToInt(at.x), juce::roundToInt(at.y));
}

TEST(ThrowedCube, MaskHoldsTheTopCoatAndTheThickLiquid)
{
    ThrowedRig rig;
    const auto image = rig.paint();
    const auto& mask = rig.view->getThrowedMask();
    ASSERT_EQ(mask.getWidth(), 500);
    // The top face's centre is the top coat; the drips hang below the front rim in the thick colour.
    const auto topCentre = test::ReferenceView{}.screen({0, 1.545, 0});
    // The mask stores codes, not visible colours: this value marks the top coat, and 0xffffff00
    // the thick liquid.
    EXPECT_EQ(maskAt(rig, topCentre).getARGB(), 0xffff6a00u);
    int thick = 0, coat = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
        {
            const auto p = mask.getPixelAt(x, y).getARGB();
            // Exact matches leave out the blended pixels along the edges, so the counts are of
            // fully covered ones.
            thick += p == 0xffffff00u ? 1 : 0;
            coat += p == 0xffff6a00u ? 1 : 0;
        }
    EXPECT_GT(thick, 2000);
    EXPECT_GT(coat, 2000);
    saveArtefact(mask, "throwed-mask.png");

    // Green is absorbed most: over the covered pixels the blue is well above the green.
    double green = 0, blue = 0;
    int covered = 0;
    // Reads the mask and the composite at the same coordinates, which works because both come from
    // the same paint at scale 1.
    for (int y = 1; y < 499; ++y)
        for (int x = 1; x < 499; ++x)
            if (mask.getPixelAt(x, y).getAlpha() == 255)
            {
                const auto p = rig.view->getThrowedImage().getPixelAt(x, y);
                green += p.getGreen();
                blue += p.getBlue();
                ++covered;
            }
    ASSERT_GT(covered, 0);
    EXPECT_GT(blue / covered, green / covered + 40.0) << blue / covered << " " << green / covered;
    juce::ignoreUnused(image);
}

// The composite is redrawn over the last one, clearing only what that one drew: every redrawn composite, as
// the liquid swings and a layer turns, and after a change of pixel scale, has the pixels of a fresh view's.
TEST(ThrowedCube, RedrawnCompositeIsAFreshViewsComposite)
{
    // Builds a view with a twist begun at 1000.0. Seed, palette and order of calls are the same
    // each time, so two such views start out alike and differ later only by what the test does to
    // them.
    const auto twistingRig = []
    {
        auto rig = std::make_unique<CubeViewRig>(160, 140);
        applyThemePalette(themeThrowed);
        rig->view->seedDripRandomForTesting(dripSeed);
        rig->paint();
        rig->pushTwist({1, 1, 1});
        rig->render();
        rig->tick(1000.0);
        return rig;
    };
    const auto used = twistingRig();
    used->now = 1000.0 + 0.6 * used->view->getTwistDuration();
    // These two paints leave an older pose in the composite, first at one scale and then at the
    // other, for the frames below to clear away.
    used->paint(1.0f);
    used->paint(2.0f);
    const struct
    {
        // The shares jump back and forth, so that liquid has to vanish as well as appear, and the
        // last frame also goes from scale 2 to 1.
        float share, sway, scale;
    } frames[] = {{0.2f, 0.4f, 2.0f}, {0.7f, -0.6f, 2.0f}, {0.5f, 0.1f, 1.0f}};
    for (const auto& f : frames)
    {
        used->now = 1000.0 + f.share * used->view->getTwistDuration();
        for (auto& drip : used->view->dripSetForTesting().drips)
            drip.sway = f.sway;
        used->paint(f.scale);

        const auto fresh = twistingRig();
        fresh->now = used->now;
        // Hands over the complete liquid state, leaving the earlier paints as the difference
        // between the two views.
        fresh->view->dripSetForTesting() = used->view->getDripSet();
        fresh->paint(f.scale);
        EXPECT_TRUE(identicalPixels(used->view->getThrowedImage(), fresh->view->getThrowedImage()))
            << "at " << f.share << " of the twist, scale " << f.scale;
    }
}

// A frame while the layer turns is drawn over the cube without the turning layer and shaded the quicker way:
// within the moving-frame bounds of the exact drawing at either scale and after a change of size, with the
// cube's own pixels exact; the quicker composite is never shown again once the twist's time is up, when the
// frame is drawn exactly.
TEST(ThrowedCube, MovingFramesStayNearTheExactShadingAndTheEndIsExact)
{
    auto rig = std::make_unique<CubeViewRig>(160, 140);
    applyThemePalette(themeThrowed);
    rig->view->seedDripRandomForTesting(dripSeed);
    rig->paint();
    rig->pushTwist({1, 1, 1});
    rig->render();
    rig->tick(1000.0);
    ASSERT_TRUE(rig->view->isTwisting());
    auto& view = *rig->view;
    const double start = view.getTwistStart(), duration = view.getTwistDuration();

    const struct
    {
        float share, sway, scale;
        // The last frame narrows the view, so the composite has to change size in the middle of a
        // twist.
        int width;
    } frames[] = {{0.3f, 0.5f, 1.0f, 160}, {0.6f, -0.4f, 2.0f, 160}, {0.45f, 0.2f, 2.0f, 150}};
    for (const auto& f : frames)
    {
        view.setSize(f.width, 140);
        rig->now = start + f.share * duration;
        for (auto& drip : view.dripSetForTesting().drips)
            drip.sway = f.sway;
        rig->paint(f.scale);
        EXPECT_TRUE(view.isThrowedApproximate());
        // A juce::Image shares its pixels when copied, so the next paint could change a plain
        // copy.
        const auto quick = view.getThrowedImage().createCopy();

        // Draws the same instant and the same sways a second time, with the flag on for this paint
        // alone, so that the quality of the shading is the only difference.
        view.exactMovingFramesForTesting = true;
        rig->paint(f.scale);
        view.exactMovingFramesForTesting = false;
        EXPECT_FALSE(view.isThrowedApproximate());
        const auto d = test::pixelDistance(quick, view.getThrowedImage());
        // Where no liquid lies, the quicker frame's cube has the very pixels of the full drawing.
        const auto& mask = view.getThrowedMask();
        int differing = 0;
        for (int y = 0; y < mask.getHeight(); ++y)
            for (int x = 0; x < mask.getWidth(); ++x)
                if (mask.getPixelAt(x, y).getRed() < 2 &&
                    quick.getPixelAt(x, y).getARGB() != view.getThrowedImage().getPixelAt(x, y).getARGB())
                    ++differing;
        EXPECT_EQ(differing, 0) << "at " << f.share << ", scale " << f.scale;
        EXPECT_TRUE(d.withinMovingFrameBounds())
            << "at " << f.share << ", scale " << f.scale << ": " << d.meanLevels << " levels on average, "
            << 100.0 * d.farShare << " % of pixels far apart";
    }

    for (auto& drip : view.dripSetForTesting().drips)
        drip.sway = 0.1f;
    // The clock still stands inside the twist, so this leaves a quick composite in place that the
    // next paint must not reuse.
    rig->paint(2.0f);
    ASSERT_TRUE(view.isThrowedApproximate());
    // 4 ms past the end without a tick: the time is up, yet the view still counts as twisting.
    // This is the frame in which the quick composite could wrongly stay on screen.
    rig->now = start + duration + 0.004;
    rig->paint(2.0f);
    ASSERT_TRUE(view.isTwisting());
    EXPECT_FALSE(view.isThrowedApproximate());
    const auto end = view.getThrowedImage().createCopy();
    view.exactMovingFramesForTesting = true;
    view.dripSetForTesting().drips[0].height += 0.05f; // a new key: shaded afresh
    rig->paint(2.0f);
    // Going back to the former height changes the key once more, so the pose of the end frame is
    // shaded anew. Without this detour the cached composite could be compared with itself.
    view.dripSetForTesting().drips[0].height -= 0.05f;
    rig->paint(2.0f);
    EXPECT_TRUE(identicalPixels(end, view.getThrowedImage()));
}

TEST(ThrowedCube, UnchangedRepaintReusesTheCompositeWithoutShading)
{
    ThrowedRig rig;
    const auto first = rig.paint();
    const int passes = rig.view->getShadingPasses();
    const auto key = rig.view->getThrowedCacheKey();
    EXPECT_EQ(passes, 1);
    const auto again = rig.paint();
    // The count of passes shows that no shading ran; equal pixels alone would also result from
    // shading the same state again.
    EXPECT_EQ(rig.view->getShadingPasses(), passes);
    EXPECT_EQ(rig.view->getThrowedCacheKey(), key);
    EXPECT_TRUE(identicalPixels(first, again));

    // A drip that moves by a device pixel redraws it.
    rig.view->dripSetForTesting().drips[4].height += 0.05f;
    rig.paint();
    EXPECT_EQ(rig.view->getShadingPasses(), passes + 1);
}

TEST(ThrowedCube, PixelScaleIsCappedAtTwo)
{
    ThrowedRig rig;
    rig.paint(3.0f);
    // 500 * 2, although a scale of 3 was asked for. The second paint shows that a scale below the
    // cap is used as it is, fractions included: 500 * 1.5 = 750.
    EXPECT_EQ(rig.view->getThrowedImage().getWidth(), 1000);
    EXPECT_EQ(rig.view->getThrowedImage().getHeight(), 1000);
    rig.paint(1.5f);
    EXPECT_EQ(rig.view->getThrowedImage().getWidth(), 750);
}

// Without a rim (no side face in view) nothing of the liquid is drawn, not even the top coat.
TEST(ThrowedCube, NoRimNoLiquid)
{
    ThrowedRig rig;
    rig.paint();
    juce::Path top;
    top.addRectangle(100, 100, 200, 100);
    // No rim at all, and a single point, which does not make a line either.
    for (const std::vector<juce::Point<float>>& rim :
         {std::vector<juce::Point<float>>{}, std::vector<juce::Point<float>>{{120, 200}}})
    {
        // Starts out non-empty, so that the check below shows that drawStrokes returned empty
        // bounds.
        juce::Rectangle<float> bounds{1, 1, 1, 1};
        // The last argument says that the top is in view, so the coat would be drawn here if the
        // missing rim did not prevent it.
        const auto mask = drawn(
            500, 500, [&](juce::Graphics& g) { bounds = rig.view->drawStrokes(g, rim, 85, top, true); });
        EXPECT_TRUE(test::blank(mask));
        EXPECT_TRUE(bounds.isEmpty());
    }
    // Two rim points are enough for the band and the drips.
    juce::Rectangle<float> bounds;
    const auto mask = drawn(500, 500,
                            [&](juce::Graphics& g) {
                                bounds = rig.view->drawStrokes(g, {{120, 200}, {380, 210}}, 85, top, false);
                            });
    EXPECT_FALSE(test::blank(mask));
    // The liquid reaches over more than one unit of 85 pixels, so drips hang below the band.
    EXPECT_GT(bounds.getHeight(), 85.0f);
    // The point lies inside the top rectangle, which spans 100 to 300 across and 100 to 200 down,
    // and well above the rim.
    EXPECT_EQ(mask.getPixelAt(200, 150).getAlpha(), 0); // no top coat when the top is turned away
}

// Seen from below, the top face is turned away: band and drips, no top coat.
TEST(ThrowedCube, TopTurnedAwayHasNoCoat)
{
    ThrowedRig rig;
    // The negative first angle puts the eye below the cube. It has to be set before the paint that
    // fills the mask.
    rig.view->setOrbitForTesting(-30.0, -36.0);
    rig.paint();
    const auto& mask = rig.view->getThrowedMask();
    int thick = 0, coat = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
        {
            const auto p = mask.getPixelAt(x, y).getARGB();
            thick += p == 0xffffff00u ? 1 : 0;
            coat += p == 0xffff6a00u ? 1 : 0;
        }
    // Shows that liquid was drawn at all; an empty mask would have no coat either.
    EXPECT_GT(thick, 1000);
    EXPECT_EQ(coat, 0);
}

} // namespace
} // namespace quorvane

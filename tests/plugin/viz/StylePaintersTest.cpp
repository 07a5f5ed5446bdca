/*
 * Checks the visual styles and their drawing helpers, by painting single frames and reading pixels
 * or by calling the helpers with known numbers. The fixture builds one groove for the whole suite
 * and analyses it afresh for each test. Tests of styles with memory write straight into the
 * probe's state, such as bar levels or the last time, then paint and read it back, so they depend
 * on the order of their paint calls. Style and palette numbers can differ: style 4 uses palette 1
 * and style 2 uses palette 4. The last test saves pictures of each style.
 */
#include "StyleFixtures.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "viz/ui/PainterOps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::viz
{
namespace
{
using test::countColour;
using test::PainterProbe;
using test::sameImage;

constexpr double pi = juce::MathConstants<double>::pi;

// Tests share the groove through a static pointer and must only read it. GoogleTest makes a new
// fixture object for each test, so analysis starts fresh.
class StylePainters : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { groove = new test::Groove(test::makeGroove()); }
    static void TearDownTestSuite()
    {
        delete groove;
        groove = nullptr;
    }
    void SetUp() override { test::analyse(analysis, groove->left, groove->right); }

    static test::Groove* groove;
    AudioAnalysis analysis;
};
test::Groove* StylePainters::groove = nullptr;

juce::Image blank()
{
    return juce::Image(juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
}

TEST(PainterOps, StrokeGlowLaysThreeStrokes)
{
    auto image = blank();
    {
        juce::Graphics g(image);
        juce::Path line;
        line.startNewSubPath(20.0f, 50.0f);
        line.lineTo(180.0f, 50.0f);
        strokeGlow(g, line, juce::Colour(0xff00ff00u), juce::Colour(0xffff0000u), 4.0f);
    }
    // Core (±2), the 0.45 glow (±4.4) over the 0.16 glow (±10), nothing beyond.
    EXPECT_EQ(image.getPixelAt(100, 50), juce::Colour(0xffff0000u));
    const auto inner = image.getPixelAt(100, 53);
    // The glow alphas are 0.45 × 255 ≈ 115 and 0.16 × 255 ≈ 41. Laid over each other they let
    // through 140 × 214 / 255 ≈ 117, which leaves an alpha of 138.
    EXPECT_NEAR(inner.getAlpha(), 255 - (255 - 115) * (255 - 41) / 255, 3);
    EXPECT_NEAR(image.getPixelAt(100, 57).getAlpha(), 41, 2);
    EXPECT_EQ(image.getPixelAt(100, 57).getGreen(), 255);
    EXPECT_EQ(image.getPixelAt(100, 63).getAlpha(), 0);
    // A translucent glow colour scales its own alpha.
    auto faint = blank();
    {
        juce::Graphics g(faint);
        juce::Path line;
        line.startNewSubPath(20.0f, 50.0f);
        line.lineTo(180.0f, 50.0f);
        strokeGlow(g, line, juce::Colour(0x8000ff00u), juce::Colour(0x00000000u), 4.0f);
    }
    // 0x80 is about half opacity, so the outer glow comes to 0.16 × 128 ≈ 20. The core is fully
    // transparent and adds nothing.
    EXPECT_NEAR(faint.getPixelAt(100, 57).getAlpha(), 20, 2);
}

TEST(PainterOps, PathsAndRotations)
{
    const auto points = [](const juce::Path& p)
    {
        std::vector<juce::Point<float>> out;
        // A close has no point of its own, so it is counted apart from the coordinates.
        int closes = 0;
        for (juce::Path::Iterator it(p); it.next();)
            if (it.elementType == juce::Path::Iterator::closePath)
                ++closes;
            else
                out.emplace_back(it.x1, it.y1);
        return std::pair{out, closes};
    };
    const auto [arc, arcCloses] = points(arcPath(10.0f, 20.0f, 100.0f, 0.0f, (float)pi / 2.0f, 4));
    // Four steps give five points. Angles grow towards positive y, so 90° ends at y = 20 + 100 =
    // 120.
    ASSERT_EQ(arc.size(), 5u);
    EXPECT_EQ(arcCloses, 0);
    EXPECT_NEAR(arc.front().x, 110.0f, 1e-3f);
    EXPECT_NEAR(arc.back().y, 120.0f, 1e-3f);
    EXPECT_NEAR(arc[2].x, 10.0f + 100.0f * std::cos((float)pi / 4.0f), 1e-3f);

    const auto [wedge, wedgeCloses] = points(wedgePath(0.0f, 0.0f, 50.0f, -1.0f, 1.0f));
    ASSERT_EQ(wedge.size(), 6u); // centre and 5 arc points
    EXPECT_EQ(wedgeCloses, 1);
    EXPECT_EQ(wedge.front(), juce::Point<float>());
    EXPECT_NEAR(wedge[3].x, 50.0f, 1e-3f); // the middle point at angle 0

    struct Case
    {
        Point3 in;
        int axis;
        double angle;
        Point3 out;
    };
    // The quarter turns carry y to z, z to x and x to y, so a flipped sign on any one axis shows
    // up.
    const Case cases[] = {{{0, 1, 0}, 0, pi / 2, {0, 0, 1}},
                          {{0, 0, 1}, 1, pi / 2, {1, 0, 0}},
                          {{1, 0, 0}, 2, pi / 2, {0, 1, 0}},
                          {{1, 2, 3}, 0, 0.0, {1, 2, 3}},
                          {{1, 0, 0}, 1, pi, {-1, 0, 0}}};
    for (const auto& c : cases)
    {
        const auto r = rotateAboutAxis(c.in, c.axis, c.angle);
        EXPECT_NEAR(r.x, c.out.x, 1e-9) << c.axis;
        EXPECT_NEAR(r.y, c.out.y, 1e-9) << c.axis;
        EXPECT_NEAR(r.z, c.out.z, 1e-9) << c.axis;
    }
}

TEST(PainterOps, EcgWaveAndRisingEdge)
{
    struct Wave
    {
        double phase, value, tolerance;
    };
    // At phase 0 the two subtracted terms are 0.0006 and 0.0027, giving 0.9967. The tolerance of
    // 0.001 tells this from the 1.0 expected at phase 1.
    for (const auto& w :
         {Wave{0.0, 1.0 - 0.3 * std::exp(-6.25) - 0.15 * std::exp(-4.0), 1e-3}, Wave{0.3, 0.22, 1e-3},
          Wave{0.88, 0.1, 1e-3}, Wave{0.6, 0.0, 1e-3}, Wave{1.0, 1.0, 1e-3}})
        EXPECT_NEAR(ecgWave(w.phase), w.value, w.tolerance) << w.phase;

    AudioAnalysis a;
    std::vector<float> x(4800);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float)std::sin(2.0 * pi * 100.0 * (double)i / 48000.0 - 0.3);
    a.update(x.data(), nullptr, (int)x.size(), 48000.0, 120.0, 0.0, 0.0, false, false);
    // The sine rises through zero 0.3 rad into each 480-sample period.
    const long long firstCrossing = (long long)std::ceil(0.3 / (2.0 * pi) * 480.0);
    // 0.3 / 2π × 480 = 22.92, so the first crossing is at sample 23 and the next at 503.
    struct Edge
    {
        long long start, found;
    };
    // A start at 24 moves on to 503. From 4790 the next crossing would be 4823, beyond the 4800
    // samples, and -5000 lies too far before the recording, so both return the start unchanged.
    for (const auto& e : {Edge{0, firstCrossing}, Edge{-100, firstCrossing},
                          Edge{firstCrossing + 1, firstCrossing + 480}, Edge{4790, 4790}, Edge{-5000, -5000}})
        EXPECT_EQ(findRisingEdge(a, e.start), e.found) << e.start;
}

TEST(PainterOps, CubeTwistLoop)
{
    const char* names[] = {"R", "U", "R'", "U'", "F", "L'", "M'", "L"};
    for (int step = 0; step < 8; ++step)
    {
        // Time is given in beats here, with 0.5 s per beat. Each entry lasts 2 beats, so the loop
        // of 8 takes 16 beats.
        const auto twist = cubeTwistAt(step * 2.0 + 0.1, 0.5);
        EXPECT_EQ(twist.entry, step);
        EXPECT_EQ(twist.name, names[step]);
    }
    // Negative times must round down, not towards zero: -0.5 / 2 = -0.25 becomes -1, which wraps
    // to 7.
    EXPECT_EQ(cubeTwistAt(-0.5, 0.5).entry, 7); // entry 7 comes before entry 0
    EXPECT_EQ(cubeTwistAt(-2.5, 0.5).entry, 6);
    EXPECT_EQ(twistName(1, -1, 1), "D");
    EXPECT_EQ(twistName(2, -1, -1), "B'");
    // Axis 3 is outside the range 0 to 2, and the name falls back to R.
    EXPECT_EQ(twistName(3, 5, 1), "R");

    // v = 0.5 is halfway through the turn: 45°, R turns the negative way.
    const auto half = cubeTwistAt(0.5 * 0.24 / 0.5, 0.5);
    EXPECT_NEAR(half.v, 0.5, 1e-9);
    EXPECT_NEAR(half.angle, -pi / 4.0, 1e-6);
    // A turn takes 0.24 s, which is 0.48 beats. At beat 4.48 entry 2, R', has reached v = 1, a
    // full +90°.
    EXPECT_NEAR(cubeTwistAt(4.0 + 1.0 * 0.24 / 0.5, 0.5).angle, pi / 2.0, 1e-6);
}

TEST(PainterOps, RadarBlipSizesAndVuScale)
{
    EXPECT_NEAR(radarBlipRadius(1.05f), 10.9f, 1e-4f);
    EXPECT_NEAR(2.4f * radarBlipRadius(1.05f), 26.16f, 1e-3f);
    EXPECT_NEAR(radarBlipRadius(2.45f), 36.0f, 1e-4f);
    // The radius stops growing at 36: an input of 9 gives no more than 2.45 does.
    EXPECT_NEAR(radarBlipRadius(9.0f), 36.0f, 1e-4f);

    struct Angle
    {
        float db, radians;
    };
    // The scale is linear: the 23 dB from -20 to 3 spread over 1.5 rad, and the middle, -8.5,
    // points straight up at -π/2. For 0 dB this gives -1.5708 + 8.5 × 1.5 / 23 = -1.0164.
    for (const auto& a : {Angle{-20.0f, -2.3208f}, Angle{-8.5f, (float)(-pi / 2)}, Angle{0.0f, -1.0164f},
                          Angle{3.0f, -0.8208f}})
        EXPECT_NEAR(vuAngle(a.db), a.radians, 1e-4f) << a.db;
    struct Level
    {
        float rms, db;
    };
    // The target is 20 log10(rms) + 3, held between -22 and 4. An rms of 0.5 gives -6.0206 + 3 =
    // -3.0206, while 2.0 would give 9.02 and stops at 4.
    for (const auto& l : {Level{0.0f, -22.0f}, Level{0.707107f, -0.0103f}, Level{0.708f, 0.0f},
                          Level{0.5f, -3.0206f}, Level{2.0f, 4.0f}})
        EXPECT_NEAR(vuTargetDb({0.0f, l.rms}), l.db, 1e-3f) << l.rms;
}

TEST_F(StylePainters, BeatPulseAtItsLargestOnTheBeat)
{
    PainterProbe probe;
    const auto& polar = palette(5);
    probe.style = 5;
    const float cx = visualArea.getCentreX(), cy = visualArea.getCentreY();
    const auto onBeat = probe.paintAlone(analysis, 2.0);
    // Beats fall every 0.5 s, so 2.25 is halfway between two of them.
    const auto offBeat = probe.paintAlone(analysis, 2.25);
    // Centre dot: radius 26 at full alpha on the beat, about 16 between beats.
    EXPECT_EQ(onBeat.getPixelAt((int)cx + 24, (int)cy), polar.highlight);
    EXPECT_EQ(onBeat.getPixelAt((int)cx + 28, (int)cy).getAlpha(), 0);
    EXPECT_EQ(offBeat.getPixelAt((int)cx + 20, (int)cy).getAlpha(), 0);

    // The ring's base radius 315 on a silent stretch (before the recording).
    AudioAnalysis late;
    test::analyse(late, groove->left, groove->right, 100.0);
    const auto ring = probe.paintAlone(late, 2.0);
    const auto top = ring.getPixelAt((int)cx, (int)(cy - 315.0f));
    EXPECT_NEAR(top.getRed(), polar.highlight.getRed(), 16);
    EXPECT_NEAR(top.getGreen(), polar.highlight.getGreen(), 16);
    EXPECT_NEAR(top.getBlue(), polar.highlight.getBlue(), 16);
    // The colour must differ 15 pixels further in, which shows a ring and not a filled disc.
    EXPECT_NE(ring.getPixelAt((int)cx, (int)(cy - 300.0f)), polar.highlight);

    // The heart's lower tip reaches 10 × 1.625 below its origin on the beat, 10 × 1.25 between.
    probe.style = 3;
    const int hx = (int)(visualArea.getRight() - 330.0f), hy = (int)(visualArea.getY() + 150.0f);
    // The tip lies 16.25 below the origin on the beat and 12.5 between beats, so the pixel at 13
    // is covered only near the beat.
    EXPECT_EQ(probe.paintAlone(analysis, 2.0).getPixelAt(hx, hy + 13), hotColour);
    EXPECT_NE(probe.paintAlone(analysis, 2.4).getPixelAt(hx, hy + 13), hotColour);
}

TEST_F(StylePainters, VectorCubeLabelAndTurningLayer)
{
    PainterProbe probe;
    probe.style = 0;
    const auto& pal = palette(0);
    const auto label =
        juce::Rectangle<int>((int)visualArea.getRight() - 300, (int)visualArea.getY() + 30, 270, 45);
    struct Case
    {
        double v;
        bool highlighted;
    };
    // The highlight lasts until v = 1.6, which is 0.384 s into the turn; 1.59 and 1.7 sit on
    // either side of that limit.
    for (const auto& c :
         {Case{0.5, true}, Case{1.2, true}, Case{1.59, true}, Case{1.7, false}, Case{3.0, false}})
    {
        const auto image = probe.paintAlone(analysis, 4.0 + c.v * 0.24); // step 1 starts at 4 s
        // Blended letter edges don't match the exact colour, so the check asks for more than 50
        // matching pixels and not for a full count.
        EXPECT_EQ(countColour(image, label, pal.highlight) > 50, c.highlighted) << c.v;
        EXPECT_EQ(countColour(image, label, pal.label) > 50, !c.highlighted) << c.v;
    }
    // Between v = 1 and 1.6 the layer is drawn unrotated: the same shape as after it rejoins, only bolder.
    const auto bold = probe.paintAlone(analysis, 4.0 + 1.2 * 0.24);
    const auto rotated = probe.paintAlone(analysis, 4.0 + 0.5 * 0.24);
    const auto cubeBox = juce::Rectangle<int>(200, 450, 680, 500);
    EXPECT_GT(countColour(bold, cubeBox, pal.highlight),
              countColour(probe.paintAlone(analysis, 4.0 + 1.7 * 0.24), cubeBox, pal.highlight));
    EXPECT_FALSE(sameImage(bold, rotated));
}

TEST_F(StylePainters, RadarBlipsOnlyAfterTheStart)
{
    AudioAnalysis late;
    test::analyse(late, groove->left, groove->right, 1.0);
    for (const double t : {1.0, 1.3, 2.2, 5.0})
    {
        const auto blips = radarBlips(late, t, 430.0f, palette(2).accent);
        // Blips come from the last 16 half-beats of 0.25 s. At t = 5 the newest slot is 20 and the
        // oldest 5, which is 1.25 s; at the earlier times the recording's start at 1 s is the
        // limit.
        const double earliest = std::max(1.0, (std::floor(2.0 * t / 0.5) - 15.0) * 0.25);
        for (const auto& b : blips)
        {
            // Turns the angle back into a time: straight up is 0 and one round is 8 beats, or 4 s.
            // Angles must keep growing past a full turn, since a wrapped one would make 4.5 s read
            // as 0.5 s.
            const double e = (b.angle + pi / 2.0) / (2.0 * pi) * 8.0 * 0.5;
            EXPECT_GE(e, earliest - 1e-6) << t;
            EXPECT_GE(b.radius, 10.9f - 1e-4f);
            EXPECT_LE(b.radius, 36.0f + 1e-4f);
        }
        // At 1.0 and 1.3 s little of the recording has passed, so an empty list is accepted there.
        if (t >= 2.2)
        {
            EXPECT_FALSE(blips.empty()) << "kicks hit harder than their average";
        }
    }
    // An analysis without measured averages shows blips freely, all at the largest size.
    AudioAnalysis unmeasured;
    // The first flag is false here but true in analyse; it decides whether the averages are
    // measured.
    unmeasured.update(groove->left.data(), groove->right.data(), (int)groove->left.size(), 48000.0, 120.0,
                      0.0, 0.0, false, false);
    const auto free = radarBlips(unmeasured, 4.0, 430.0f, palette(2).accent);
    EXPECT_GT(free.size(), 16u);
    for (const auto& b : free)
        EXPECT_FLOAT_EQ(b.radius, 36.0f);
}

TEST_F(StylePainters, WaterfallSilenceRowCacheAndCalibration)
{
    std::vector<float> silence(48000 * 4, 0.0f);
    AudioAnalysis quiet;
    test::analyse(quiet, silence, silence);
    PainterProbe probe;
    probe.style = 2;
    probe.paintAlone(quiet, 1.0);
    const auto& row = probe.waterfallRow(quiet, 10);
    // Even silence gives a ramp from 5 to 63 and not one flat value; 63 is the index of the last
    // of the 64 colours.
    EXPECT_EQ(row.front(), 5);
    EXPECT_EQ(row.back(), 63);
    for (size_t q = 1; q < row.size(); ++q)
        EXPECT_GE(row[q], row[q - 1]);
    EXPECT_EQ(probe.waterfallColours.size(), 64u);
    EXPECT_EQ(juce::Colour(probe.waterfallColours.back()), juce::Colours::white);
    EXPECT_EQ(juce::Colour(probe.waterfallColours.front()), palette(4).deep);

    // The cache never holds more than 401 rows; more than 64 rows on, the reference is measured again.
    PainterProbe walker;
    walker.style = 2;
    walker.paintAlone(analysis, 0.0);
    const double measured = walker.waterfallRefDb;
    // At 16 rows a second, 20 s makes 320 rows. The groove ends at 8 s, so the walk also covers
    // the silence after it.
    for (double t = 0.0; t < 20.0; t += 1.0 / 30.0)
    {
        walker.paintAlone(analysis, t);
        ASSERT_LE(walker.waterfallRows.size(), 401u);
    }
    // 99 serves as a mark: while it stands, the reference has not been measured again.
    walker.waterfallRefDb = 99.0;
    // For this style lastTime holds the row of the last measuring and not seconds, hence the
    // division by 16 below.
    const int calibratedAt = (int)walker.lastTime;
    walker.paintAlone(analysis, (calibratedAt + 64) / 16.0);
    EXPECT_EQ(walker.waterfallRefDb, 99.0);
    // The distance counts from the last measuring, not from the frame before, which is only 1.5
    // rows back. The half row keeps rounding from landing one row short.
    walker.paintAlone(analysis, (calibratedAt + 65 + 0.5) / 16.0);
    EXPECT_EQ(walker.waterfallRefDb, measured);
}

TEST_F(StylePainters, VitalsLiveMarkAndEcgGap)
{
    PainterProbe probe;
    probe.style = 3;
    const auto& pal = palette(3);
    const auto live =
        juce::Rectangle<int>((int)visualArea.getRight() - 170, (int)visualArea.getY() + 40, 135, 35);
    // Both 0.25 and 0.75 s are halfway through a beat, so the beat's pulse alone can't explain the
    // change of colour.
    EXPECT_GT(countColour(probe.paintAlone(analysis, 0.25), live, pal.accent), 30);
    EXPECT_EQ(countColour(probe.paintAlone(analysis, 0.25), live, pal.label), 0);
    EXPECT_GT(countColour(probe.paintAlone(analysis, 0.75), live, pal.label), 30);
    EXPECT_EQ(countColour(probe.paintAlone(analysis, 0.75), live, pal.accent), 0);

    // Recording from 1 s, frame at 1.5 s: the cursor is at 3/4 of the panel; only the last 0.5 s of the
    // sweep (x from 480 to 720) has a trace, the rest of the panel is a gap.
    AudioAnalysis late;
    test::analyse(late, groove->left, groove->right, 1.0);
    const auto image = probe.paintAlone(late, 1.5);
    const juce::Colour core(0xffffb3c2u);
    const int top = (int)visualArea.getY() + 290, x0 = (int)visualArea.getX();
    // The sweep moves 480 pixels a second, so 1 s is x = 480 and 1.5 s is x = 720. The rectangles
    // stay 10 pixels clear of these limits.
    EXPECT_EQ(countColour(image, {x0 + 10, top, 460, 380}, core), 0);
    EXPECT_GT(countColour(image, {x0 + 490, top, 220, 380}, core), 200);
    EXPECT_EQ(countColour(image, {x0 + 730, top, 220, 380}, core), 0);
    // A whole sweep later the trace spans the panel.
    const auto full = probe.paintAlone(late, 3.5);
    EXPECT_GT(countColour(full, {x0 + 10, top, 460, 380}, core), 200);
}

TEST_F(StylePainters, AnalyzerSegmentsFallsAndTimeRunningBack)
{
    PainterProbe probe;
    probe.style = 4;
    const auto& pal = palette(1);
    probe.paintAlone(analysis, 1.0);
    probe.barLevels.assign(31, 1.0f);
    probe.barPeaks.assign(31, 1.0f);
    // With lastTime equal to the next paint time no time passes, so the levels set here don't fall
    // before they are drawn.
    probe.lastTime = 1.0;
    const auto image = probe.paintAlone(analysis, 1.0);
    // A full bar: 33 segments of 15 on a 22 pitch from the floor up; hot from 27, opaque from 19.
    const float floorY = visualArea.getBottom() - 110.0f;
    const int x = (int)(visualArea.getX() + 40.0f + 3.0f + 10.0f);
    // Reads a pixel inside segment j: j = 0 is 10 pixels above the floor and j = 32 is 714 above
    // it.
    const auto segment = [&](int j)
    { return image.getPixelAt(x, (int)(floorY - (float)(j + 1) * 22.0f + 12.0f)); };
    EXPECT_EQ(segment(32), hotColour);
    EXPECT_EQ(segment(27), hotColour);
    EXPECT_EQ(segment(26), pal.accent);
    EXPECT_EQ(segment(19), pal.accent);
    // Below the opaque part a segment has about 0.7 opacity: 0.7 × 255 = 178.5.
    EXPECT_EQ(segment(18).getAlpha(), 178);
    EXPECT_EQ(segment(33).getAlpha(), 0);

    // A silent stretch: bars fall 1.6 per second, peaks 0.45 per second.
    AudioAnalysis late;
    test::analyse(late, groove->left, groove->right, 100.0);
    probe.barLevels.assign(31, 1.0f);
    probe.barPeaks.assign(31, 1.0f);
    probe.lastTime = 2.0;
    probe.paintAlone(late, 2.0 + 1.0 / 30.0);
    // One frame of 1/30 s takes 0.0533 off the level, leaving 0.9467, and 0.015 off the peak,
    // leaving 0.985.
    EXPECT_NEAR(probe.barLevels[5], 1.0f - 1.6f / 30.0f, 1e-5f);
    EXPECT_NEAR(probe.barPeaks[5], 1.0f - 0.45f / 30.0f, 1e-5f);
    probe.paintAlone(late, 2.0 + 1.0); // a long gap counts as 0.1 s
    // The real gap is 0.967 s, which without the cap would bring the bar down to 0.
    EXPECT_NEAR(probe.barLevels[5], 1.0f - 1.6f / 30.0f - 0.16f, 1e-5f);
    // Going back from 3 s to 1 s clears the history, and the silence gives nothing to raise it
    // again.
    probe.paintAlone(late, 1.0);
    for (int k = 0; k < 31; ++k)
    {
        EXPECT_EQ(probe.barLevels[(size_t)k], 0.0f);
        EXPECT_EQ(probe.barPeaks[(size_t)k], 0.0f);
    }
}

TEST(StyleScope, HundredHertzTracesOverlay)
{
    // One period repeated exactly, so every period holds the same samples.
    std::vector<float> sine(48000 * 2);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float)std::sin(2.0 * pi * (double)(i % 480) / 480.0);
    AudioAnalysis a;
    a.update(sine.data(), nullptr, (int)sine.size(), 48000.0, 120.0, 0.0, 0.0, false, false);
    PainterProbe probe;
    probe.style = 6;
    const auto first = probe.paintAlone(a, 0.5);
    // 1/30 s is 3.33 periods and 0.013 s is 1.3, so equal pictures show that the traces start at a
    // rising edge and not at the frame's own time.
    EXPECT_TRUE(sameImage(first, probe.paintAlone(a, 0.5 + 1.0 / 30.0)));
    EXPECT_TRUE(sameImage(first, probe.paintAlone(a, 0.5 + 0.013)));
    // The ghost comes from one frame back: at the very start it has nothing to trigger on and lies flat.
    const auto start = probe.paintAlone(a, 0.0);
    EXPECT_FALSE(sameImage(first, start));
}

TEST(StyleVu, NeedlesBallisticsAndPeakLamp)
{
    std::vector<float> sine(48000 * 3);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.3f * (float)std::sin(2.0 * pi * 440.0 * (double)i / 48000.0);
    AudioAnalysis a;
    a.update(sine.data(), sine.data(), (int)sine.size(), 48000.0, 120.0, 0.0, 0.0, false, false);
    PainterProbe probe;
    probe.style = 7;
    probe.paintAlone(a, 0.5);
    EXPECT_EQ(probe.meterDb[0], -20.0f);
    EXPECT_EQ(probe.meterDb[1], -20.0f);
    // The needles follow the level with a delay, so 2 s of frames run before it is read.
    for (double t = 0.5; t < 2.5; t += 1.0 / 30.0)
        probe.paintAlone(a, t);
    // The analysis scales the peak of 0.3 up to 0.95. A sine's rms is its peak / √2, here 0.6718
    // or -3.455 dB, and the meter adds 3.
    const float settled = 20.0f * std::log10(0.95f / std::sqrt(2.0f)) + 3.0f;
    EXPECT_NEAR(settled, -0.455f, 0.001f);
    EXPECT_NEAR(probe.meterDb[0], settled, 0.05f);
    EXPECT_NEAR(probe.meterDb[1], settled, 0.05f);
    // The normalised peak 0.95 lights the lamp.
    EXPECT_GT(vuReading(a, a.left, 1.0).peak, 0.92f);
    const auto lit = probe.paintAlone(a, 2.5);
    const int lx = (int)(visualArea.getX() + 50.0f + visualArea.getWidth() - 100.0f - 40.0f);
    EXPECT_EQ(lit.getPixelAt(lx, (int)visualArea.getY() + 60 + 46), hotColour);

    // Louder than +4 pins the needle; a long pause reaches the level in one step.
    std::vector<float> loud(48000, 3.0f);
    AudioAnalysis hot;
    hot.update(loud.data(), loud.data(), (int)loud.size(), 48000.0, 120.0, 0.0, 0.0, false, false);
    // Set after update so that it replaces any gain left there: 3 × 3 = 9 is about 19 dB, far
    // above the limit of 4.
    hot.gain = 3.0f;
    probe.paintAlone(hot, 0.9);
    EXPECT_EQ(probe.meterDb[0], -20.0f); // time ran back: the history starts again
    probe.paintAlone(hot, 1.0);
    EXPECT_FLOAT_EQ(probe.meterDb[0], 4.0f);
}

TEST_F(StylePainters, PureStylesIgnoreFrameOrderAndResetForgets)
{
    const double times[] = {0.0, 1.0, 2.25, 3.7};
    // Styles 2, 4 and 7 are left out because they carry rows, bar levels or needle positions from
    // frame to frame.
    for (int style : {0, 1, 3, 5, 6})
    {
        PainterProbe forward, single;
        forward.style = single.style = style;
        for (const double t : times)
            forward.paintAlone(analysis, t);
        // forward has just drawn 3.7 s, so this also covers a step back in time.
        EXPECT_TRUE(sameImage(forward.paintAlone(analysis, 1.0), single.paintAlone(analysis, 1.0))) << style;
    }
    for (int style = 0; style < 8; ++style)
    {
        PainterProbe used, fresh;
        used.style = fresh.style = style;
        for (const double t : times)
            used.paintAlone(analysis, t);
        // After the reset, a probe that has painted four frames must match one that has painted
        // none.
        used.resetState();
        EXPECT_TRUE(sameImage(used.paintAlone(analysis, 2.0), fresh.paintAlone(analysis, 2.0))) << style;
    }
}

TEST_F(StylePainters, ScreenshotsOfEveryStyle)
{
    for (int style = 0; style < 8; ++style)
    {
        FrameRenderer renderer;
        renderer.style = style;
        renderer.setCaptions({"quorvane", "Night Drive", "first take"});
        juce::Image frame(juce::Image::ARGB, frameWidth, frameHeight, true, juce::SoftwareImageType());
        // 30 frames a second up to 2.25 s, which is drawn last.
        for (int n = 0; n <= 68; ++n)
        {
            // Frame 68 would fall at 2.267 s and is cut to 2.25.
            const double t = std::min(n / 30.0, 2.25);
            // Frames that aren't saved are drawn too, since some styles build up their picture
            // over time.
            renderer.renderInto(frame, analysis, t, -1.0f);
            if (n == 0 || n == 30 || n == 68)
            {
                // The dot is replaced in the time only, which gives endings such as 2_25.png.
                const auto name = juce::String("style-") + styles()[(size_t)style].id + "-" +
                                  juce::String(t, 2).replace(".", "_") + ".png";
                EXPECT_TRUE(test::saveArtefact(frame, name)) << name;
            }
        }
    }
}

} // namespace
} // namespace quorvane::viz

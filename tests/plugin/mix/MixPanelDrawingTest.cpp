/*
 * Renders the mix panel into images and compares chosen pixels with the theme colours, or saves
 * the image as an artefact to look at. Each test gets its own rig: it sets parameters there, calls
 * tick() so that the panel takes them over, and then draws. The meter level is written straight
 * into the panel and drawn with no tick between, since a tick would work it out again. The theme
 * palette and the plain-fill switch are not part of the rig, so the tests that change them put
 * them back.
 */
#include "MixPanelFixture.h"

#include "mix/dsp/RackTables.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "visuals/KeptShape.h"

using namespace quorvane;
using namespace quorvane::test;

namespace
{
// Compares red, green and blue one at a time and ignores alpha. A channel may be off by the
// tolerance itself: with 24, a red of 100 matches 76 to 124, which leaves room for blending and
// soft edges.
bool near(juce::Colour a, juce::Colour b, int tolerance = 24)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String describe(juce::Colour c)
{
    return c.toDisplayString(false);
}

struct MixPanelDrawingTest : ::testing::Test
{
    PanelRig rig;
    // Bound to the rig's panel when the fixture is built, so the rig has to be declared before it.
    mix::MixPanel& p = *rig.panel;

    // At scale 1 one image pixel is one panel unit, so the panel's own rectangles serve as pixel
    // positions.
    juce::Image snapshot() { return p.createComponentSnapshot(p.getLocalBounds(), true, 1.0f); }
    void save(const juce::String& name)
    {
        EXPECT_TRUE(saveArtefact(snapshot(), "mix-panel-" + name + ".png"));
    }
    // Graph positions count from the graph's own corner, pixels from the panel's. With the graph
    // at (24, 130), a local (100.4, 50) becomes (124, 180).
    juce::Point<int> inPanel(mix::EqGraph& g, juce::Point<float> local)
    {
        return (local + g.getPosition().toFloat()).roundToInt();
    }
};
} // namespace

TEST_F(MixPanelDrawingTest, AHandleIsDrawnInItsBandColour)
{
    rig.set("rackOn", 1);
    rig.set("eqType", 4);
    rig.putBand(1, mix::bell, 1000.0f, 6.0f);
    rig.putBand(2, mix::bell, 4000.0f, -6.0f);
    rig.tick();
    p.graph.selectBand(0);
    const auto image = snapshot();
    for (int band : {0, 1})
    {
        // Left of the centre, clear of the band number.
        const auto at = inPanel(p.graph, p.graph.handlePosition(band) + juce::Point<float>(-5.0f, 0.0f));
        const auto pixel = image.getPixelAt(at.x, at.y);
        // The selected band 0 shows its full colour; the other handle lies at 85 % over
        // uiColour(5), so its expected colour is blended the same way.
        const auto expected =
            band == 0 ? mix::bandColour(0) : uiColour(5).overlaidWith(mix::bandColour(1).withAlpha(0.85f));
        EXPECT_TRUE(near(pixel, expected, 40))
            << band << " " << describe(pixel) << " vs " << describe(expected);
    }
}

TEST_F(MixPanelDrawingTest, TheMeterFillsToItsShareOfTwentyDecibels)
{
    struct Case
    {
        float gr;
        float filledAt, emptyAt; // fractions of the meter's width; negative: not checked
    };
    // The fill is gr / 20 of the width, held between empty and full: 10 dB fills half, so 0.2 is
    // lit and 0.8 is not; 25 dB lights even 0.97; -3 dB leaves even 0.03 unlit.
    const Case cases[] = {{10.0f, 0.2f, 0.8f}, {25.0f, 0.97f, -1.0f}, {-3.0f, -1.0f, 0.03f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gr);
        p.grShown = c.gr;
        const auto image = snapshot();
        const auto m = p.grMeterArea;
        const int y = m.getY() + 3;
        if (c.filledAt >= 0.0f)
        {
            const auto px = image.getPixelAt(m.getX() + (int)(m.getWidth() * c.filledAt), y);
            EXPECT_TRUE(near(px, themeColour(2))) << describe(px);
        }
        if (c.emptyAt >= 0.0f)
        {
            const auto px = image.getPixelAt(m.getX() + (int)(m.getWidth() * c.emptyAt), y);
            EXPECT_TRUE(near(px, uiColour(5))) << describe(px);
        }
    }
}

TEST_F(MixPanelDrawingTest, WithTheRackOffEveryBoxAndTheStatusLookInactive)
{
    rig.processor().applyRackString(mix::vibes()[3].rack);
    rig.tick();
    auto outlineAt = [&](const juce::Image& image, int m)
    {
        const auto& b = p.moduleBounds[(size_t)m];
        // The leftmost pixel column at half height is the box's outline, away from its corners and
        // its text.
        return image.getPixelAt(b.getX(), b.getCentreY());
    };
    const auto on = snapshot();
    // While the rack is on, the outline of the EQ box leans 70 % towards the accent; this is the
    // contrast that the rack-off half of the test needs.
    EXPECT_TRUE(near(outlineAt(on, mix::moduleEq), uiColour(1).interpolatedWith(themeColour(1), 0.7f), 40))
        << describe(outlineAt(on, mix::moduleEq));

    rig.set("rackOn", 0);
    rig.tick();
    const auto off = snapshot();
    for (int m = 0; m < 4; ++m)
    {
        const auto px = outlineAt(off, m);
        EXPECT_TRUE(near(px, uiColour(1).interpolatedWith(uiColour(2), 0.85f), 40))
            << m << " " << describe(px);
    }
    // The status line is written in dim text: no pixel of the text colour in it.
    int dim = 0, bright = 0;
    for (int y = p.statusArea.getY(); y < p.statusArea.getBottom(); ++y)
        for (int x = p.statusArea.getX(); x < p.statusArea.getX() + 400; ++x)
        {
            const auto px = off.getPixelAt(x, y);
            dim += near(px, uiColour(4), 8) ? 1 : 0;
            // If a theme puts the two text colours within 8 of each other, a pixel cannot be told
            // to be bright, so none is counted.
            bright += near(px, uiColour(3), 8) && !near(uiColour(3), uiColour(4), 8) ? 1 : 0;
        }
    // A minimum of dim pixels shows that the text was drawn at all; without it an empty status
    // line would pass the check for bright ones.
    EXPECT_GT(dim, 20);
    EXPECT_EQ(bright, 0);
    save("rack-off");
}

// The text has an order of precedence: match progress comes before the phase mode, and a phase
// mode other than 0 before the model's description. No tick is needed, as eqBoxText() answers from
// the current values.
TEST_F(MixPanelDrawingTest, TheEqBoxTextFollowsMatchPhaseAndModel)
{
    rig.set("eqType", 2);
    EXPECT_EQ(p.eqBoxText(),
              "CONSOLE: big-desk inductor EQ. Resonant shelves, broad bells, transformer weight in the lows");
    rig.set("eqPhase", 1);
    EXPECT_EQ(p.eqBoxText(), "NATURAL PHASE: 6.7 ms latency (your DAW lines it up)");
    rig.set("eqPhase", 2);
    EXPECT_TRUE(p.eqBoxText().startsWith("LINEAR PHASE: ")) << p.eqBoxText();
    p.matchProgress = "MATCH to X: reading the song... Play your track (0 / 8 s)";
    EXPECT_EQ(p.eqBoxText(), p.matchProgress);
}

TEST_F(MixPanelDrawingTest, Screenshots)
{
    save("default");

    p.applyVibe(4);
    rig.tick();
    p.graph.selectBand(2);
    rig.tick();
    save("vibe-band-selected");

    // 24 bands, eight of them dynamic and moving, over both spectra.
    rig.set("rackOn", 1);
    rig.set("eqType", 1);
    for (int n = 1; n <= 24; ++n)
    {
        // Frequencies grow by 1.32 a band, from 33 Hz at n = 1 to about 19.6 kHz at n = 24, and
        // the gains run through -5, -2.5, 0, 2.5 and 5 dB.
        rig.putBand(n, n % 3 == 0 ? mix::bell : (n == 1 ? mix::lowCut : (n == 24 ? mix::highCut : mix::bell)),
                    25.0f * std::pow(1.32f, (float)n), (float)((n % 5) - 2) * 2.5f, 1.4f);
        if (n % 3 == 0)
        {
            rig.set("b" + juce::String(n) + "Dyn", 1);
            rig.set("b" + juce::String(n) + "Thr", -50);
            // Even bands such as 6 cut by up to 8 dB and odd ones such as 3 lift by up to 6, so
            // the picture holds movement both ways.
            rig.set("b" + juce::String(n) + "Range", n % 2 == 0 ? -8.0 : 6.0);
        }
    }
    rig.set("b5St", 3);
    rig.set("b11St", 4);
    rig.set("compType", 2);
    rig.set("compAmt", 80);
    // Each round plays 4 x 512 samples, about 43 ms at 48 kHz, before the panel looks, so the
    // levels and spectra have sound to follow.
    for (int t = 0; t < 12; ++t)
    {
        rig.feed(4, 0.6f);
        rig.tick();
    }
    // These two checks keep the picture honest: without moving bands and a recent pre spectrum it
    // would not show what its name says.
    EXPECT_TRUE(p.graph.dynamicMoving);
    EXPECT_LT(p.graph.ticksSincePre, 15);
    save("24-bands-dynamic");

    // Mid drag of the COMP box.
    const auto start = p.moduleBounds[1].getPosition() + juce::Point<int>(40, 10);
    p.mouseDown(graphEvent(p, start.toFloat(), start.toFloat()));
    p.mouseDrag(graphEvent(p, (start + juce::Point<int>(-180, 0)).toFloat(), start.toFloat(), {}, 1, true));
    // Taken between the drag and the release, while the box still hangs 180 px left of its place.
    save("module-drag");
    p.mouseUp(graphEvent(p, (start + juce::Point<int>(-180, 0)).toFloat(), start.toFloat(), {}, 1, true));

    rig.set("eqPhase", 2);
    rig.tick();
    save("linear-phase");

    applyThemePalette(6);
    p.randomRack();
    // A spin lasts 21 ticks, so after ten the cube is caught in mid turn.
    for (int t = 0; t < 10; ++t)
        rig.tick();
    save("sketch-theme-spinning");
    applyThemePalette(0);
}

// The panel's fills go through the quicker fill: the whole panel, with its graph moving, at window scales and
// in two themes, is the picture of filling every shape with Graphics' own calls.
TEST_F(MixPanelDrawingTest, ThePanelDrawsThePixelsOfPlainFills)
{
    p.applyVibe(4);
    rig.set("b3Dyn", 1);
    rig.set("b3Thr", -50);
    for (int t = 0; t < 3; ++t)
    {
        rig.feed(4, 0.6f);
        rig.tick();
    }
    p.graph.selectBand(1);
    for (const int theme : {0, (int)themeVector})
    {
        applyThemePalette(theme);
        // At 1.05 whole panel units fall between pixels, so edges are partly covered; 1 and 2 keep
        // them on whole pixels.
        for (const float scale : {1.0f, 1.05f, 2.0f})
        {
            SCOPED_TRACE(juce::String(theme) + " at " + juce::String(scale));
            // No tick or parameter change comes between the two snapshots, so the way of filling
            // is the one thing that differs.
            const auto quick = p.createComponentSnapshot(p.getLocalBounds(), true, scale);
            KeptShape::fillAfreshForTesting(true);
            const auto plain = p.createComponentSnapshot(p.getLocalBounds(), true, scale);
            KeptShape::fillAfreshForTesting(false);
            // Differences are added up and checked once, so a broken fill gives one failure with a
            // count and not one for each pixel.
            int differing = 0;
            for (int y = 0; y < quick.getHeight(); ++y)
                for (int x = 0; x < quick.getWidth(); ++x)
                    differing += quick.getPixelAt(x, y) != plain.getPixelAt(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
    }
    applyThemePalette(0);
}

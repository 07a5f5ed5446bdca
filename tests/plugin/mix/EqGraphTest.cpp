/*
 * Exercises the equaliser graph as a user would, by sending it made-up mouse events and reading
 * back the processor's band parameters, its gestures and the graph's own state. Points are
 * computed from frequency and gain with the same mapping the graph draws by, so a test can aim at
 * a place on the plot. Parameter edits made through the rig reach the graph on a tick, which is
 * why tests call it before they look at handles, curves or menus. Later tests compare snapshots
 * pixel by pixel to show that kept drawing data never goes stale in the tested changes, and count
 * the repaints a tick asks for.
 */
#include "MixPanelFixture.h"

#include "mix/dsp/RackTables.h"
#include "visuals/KeptShape.h"

#include "../visuals/PixelChecks.h"

using namespace quorvane;
using namespace quorvane::test;

namespace
{
// The graph's own pixel mapping at its 1032 x 370 size and a range of 18 dB.
constexpr float W = 1032.0f, H = 370.0f;
// Frequency is logarithmic over three decades, 20 Hz at x = 0 and 20 kHz at the right edge; 1 kHz
// lands at about 584.
float xOf(float hz)
{
    return W * std::log(hz / 20.0f) / std::log(1000.0f);
}
// The plot keeps 11 pixels free above and below, so at 18 dB the top is y = 11, 0 dB is 185 and
// -18 dB is 359. The range must match the graph's rangeDb, or the point means another gain.
float yOf(float gain, float range = 18.0f)
{
    return 11.0f + (H - 22.0f) / 2.0f * (1.0f - gain / range);
}

// Searches submenus too and returns the first match. Id 0 means look up by text, for headings and
// submenu titles that carry no id of their own. The pointer refers into the menu, which must
// outlive it.
const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, int id, const juce::String& text = {})
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
    {
        const auto& item = it.getItem();
        if ((id != 0 && item.itemID == id) || (id == 0 && item.text == text))
            return &item;
    }
    return nullptr;
}

// The rig is declared before the graph reference because the reference is taken from it. Once a
// test resets the rig's panel, the graph is gone and must not be used again.
struct EqGraphTest : ::testing::Test
{
    PanelRig rig;
    mix::EqGraph& graph = rig.graph();

    // Starts with the rack on and a model chosen, so that adding a band leaves both alone; the
    // test of the switched-off model undoes this.
    void SetUp() override
    {
        rig.set("rackOn", 1);
        rig.set("eqType", mix::eqClean);
        rig.tick();
    }
    void doubleClick(juce::Point<float> p) { graph.mouseDoubleClick(graphEvent(graph, p, p, {}, 2)); }
    void press(juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // Kept so that later drag and release events can report where the press began.
        down = p;
        graph.mouseDown(graphEvent(graph, p, p, mods));
    }
    void drag(juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        graph.mouseDrag(graphEvent(graph, p, down, mods, 1, true));
    }
    void release(juce::Point<float> p) { graph.mouseUp(graphEvent(graph, p, down, {}, 1, true)); }
    void wheel(juce::Point<float> p, float dy)
    {
        juce::MouseWheelDetails d{};
        d.deltaY = dy;
        graph.mouseWheelMove(graphEvent(graph, p, p), d);
    }
    juce::Point<float> down;
};
} // namespace

TEST_F(EqGraphTest, DoubleClickOnEmptySpaceAddsTheBandItsPlaceAsks)
{
    struct Case
    {
        float hz, gain;
        int type;
        float storedGain;
    };
    // The outer two places ask for cuts, which store no gain whatever the height of the click. At
    // 1 kHz a click at 0.6 dB is stored as 0, while one at -5 dB keeps its value.
    const Case cases[] = {{25.0f, 6.0f, mix::lowCut, 0.0f},
                          {18000.0f, -6.0f, mix::highCut, 0.0f},
                          {1000.0f, 0.6f, mix::bell, 0.0f},
                          {1000.0f, -5.0f, mix::bell, -5.0f}};
    // Parameter names count bands from 1, while selectedBand, stripBand and the solo count from 0,
    // hence n - 1 below.
    int n = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hz);
        doubleClick({xOf(c.hz), yOf(c.gain)});
        EXPECT_EQ(rig.band(n, "On"), 1.0f);
        EXPECT_EQ(juce::roundToInt(rig.band(n, "Type")), c.type);
        EXPECT_NEAR(rig.band(n, "Hz"), c.hz, c.hz * 0.002f);
        EXPECT_NEAR(rig.band(n, "Gain"), c.storedGain, 0.02f);
        EXPECT_EQ(rig.band(n, "Q"), 1.0f);
        EXPECT_EQ(graph.selectedBand, n - 1);
        EXPECT_EQ(rig.panel->stripBand, n - 1);
        // The next band goes to the first free slot, past the handles already placed.
        ++n;
    }
    // +40 dB is above the plot: the range button cycles to 30 dB so the point exists, and it is held at +24.
    graph.rangeDb = 30;
    // The point lies at 11 + 174 * (1 - 40 / 30) = -47, above the component. The four cases took
    // bands 1 to 4, so this one becomes band 5.
    doubleClick({xOf(3000.0f), yOf(40.0f, 30.0f)});
    EXPECT_NEAR(rig.band(5, "Gain"), 24.0f, 0.01f);
}

TEST_F(EqGraphTest, AddingWithTheModelOffPicksTubeAndSwitchesTheRackOn)
{
    rig.set("rackOn", 0);
    rig.set("eqType", mix::eqOff);
    rig.tick();
    // One double-click has to make the new band audible, so it changes both the model and the rack
    // switch.
    doubleClick({xOf(1000.0f), yOf(3.0f)});
    EXPECT_EQ(juce::roundToInt(rig.get("eqType")), (int)mix::eqTube);
    EXPECT_EQ(rig.get("rackOn"), 1.0f);
}

TEST_F(EqGraphTest, FullBandsRefuseANewOneAndADoubleClickOnAHandleRemovesIt)
{
    // Each handle is 1.3 times higher than the last, about 39 pixels, from 39 Hz to roughly 16.3
    // kHz. All sit at 0 dB, so the double-click at -12 dB is 116 pixels below them and hits empty
    // space.
    for (int n = 1; n <= 24; ++n)
        rig.putBand(n, mix::bell, 30.0f * std::pow(1.3f, (float)n), 0.0f);
    rig.processor().setSoloBandOnMessageThread(4);
    rig.tick();
    doubleClick({xOf(15000.0f), yOf(-12.0f)});
    EXPECT_EQ(rig.panel->statusText, "All 24 bands are in use: double-click one to remove it");
    for (int n = 1; n <= 24; ++n)
        EXPECT_EQ(rig.band(n, "On"), 1.0f);

    // Index 4 is band 5, which is soloed and now selected as well. Removing it must also clear the
    // solo, the selection and the strip, or they would point at a band that is off.
    graph.selectBand(4);
    doubleClick(graph.handlePosition(4));
    EXPECT_EQ(rig.band(5, "On"), 0.0f);
    EXPECT_EQ(rig.processor().getSoloBand(), -1);
    EXPECT_EQ(graph.selectedBand, -1);
    EXPECT_EQ(rig.panel->stripBand, -1);
}

TEST_F(EqGraphTest, DraggingAHandleWritesFrequencyAndGainInOneGesturePairEach)
{
    rig.putBand(3, mix::bell, 1000.0f, 3.0f);
    rig.putBand(4, mix::lowCut, 60.0f, 0.0f);
    rig.tick();
    struct Case
    {
        int band;
        juce::Point<float> move;
        bool shift;
        float hz, gain; // expected after the move
    };
    const float h2 = (H - 22.0f) / 2.0f;
    // These two undo xOf and yOf and then clamp to the parameter limits, which are wider than the
    // visible 20 Hz to 20 kHz and 18 dB.
    auto hzAt = [](float x) { return juce::jlimit(10.0f, 22000.0f, 20.0f * std::pow(1000.0f, x / W)); };
    auto gainAt = [&](float y) { return juce::jlimit(-30.0f, 30.0f, (h2 + 11.0f - y) / h2 * 18.0f); };
    // Moving 120 pixels right takes 1000 Hz to about 2233 Hz; with shift a fifth of the move
    // counts, 24 pixels, giving about 1174 Hz. The 2000 pixel moves run into the limits, and the
    // low cut keeps 0 dB although it is dragged upwards.
    const Case cases[] = {
        {2, {120.0f, -40.0f}, false, hzAt(xOf(1000.0f) + 120.0f), gainAt(yOf(3.0f) - 40.0f)},
        {2, {120.0f, -40.0f}, true, hzAt(xOf(1000.0f) + 24.0f), gainAt(yOf(3.0f) - 8.0f)},
        {2, {-2000.0f, 0.0f}, false, 10.0f, 3.0f},
        {2, {2000.0f, -2000.0f}, false, 22000.0f, 30.0f},
        {3, {50.0f, -100.0f}, false, hzAt(xOf(60.0f) + 50.0f), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.band * 100 + (int)c.move.x);
        rig.putBand(3, mix::bell, 1000.0f, 3.0f);
        rig.putBand(4, mix::lowCut, 60.0f, 0.0f);
        rig.tick();
        const auto before = rig.processor().makeRackString();
        // Created after the bands are reset, so that only the drag's own changes and gestures are
        // counted.
        GestureCounter counter(rig.processor());
        const auto start = graph.handlePosition(c.band);
        const juce::ModifierKeys mods = c.shift ? juce::ModifierKeys::shiftModifier : 0;
        press(start);
        // Two drag events show that movement is measured from the press: adding them up would give
        // one and a half times the move. They also show that one gesture spans several events.
        drag(start + c.move * 0.5f, mods);
        drag(start + c.move, mods);
        release(start + c.move);
        const auto n = "b" + juce::String(c.band + 1);
        EXPECT_NEAR(rig.band(c.band + 1, "Hz"), c.hz, std::max(0.06f, c.hz * 1e-4f));
        EXPECT_NEAR(rig.band(c.band + 1, "Gain"), c.gain, 0.006f);
        EXPECT_EQ(counter.begins[n + "Hz"], 1);
        EXPECT_EQ(counter.ends[n + "Hz"], 1);
        EXPECT_EQ(counter.begins[n + "Gain"], 1);
        EXPECT_EQ(counter.ends[n + "Gain"], 1);
        for (const auto& [id, count] : counter.changed)
            EXPECT_TRUE(id == n + "Hz" || id == n + "Gain") << id.toStdString();
        EXPECT_EQ(counter.begins.size(), 2u);
        juce::ignoreUnused(before);
    }
}

TEST_F(EqGraphTest, AGraphDeletedMidDragEndsItsGestures)
{
    rig.putBand(1, mix::bell, 1000.0f, 0.0f);
    rig.tick();
    GestureCounter counter(rig.processor());
    press(graph.handlePosition(0));
    drag(graph.handlePosition(0) + juce::Point<float>(30.0f, 10.0f));
    // Destroys the graph while the button is still held, so no mouseUp will come. The counter
    // watches the processor, which lives on, and must still see both gestures end, or the host
    // would take the parameters as still being touched.
    rig.panel.reset();
    EXPECT_EQ(counter.begins["b1Hz"], 1);
    EXPECT_EQ(counter.ends["b1Hz"], 1);
    EXPECT_EQ(counter.ends["b1Gain"], 1);
}

TEST_F(EqGraphTest, TheRangeButtonCyclesAndSetsTheGridStep)
{
    const juce::Point<float> button{W - 40.0f, 15.0f};
    // The range starts at 18, so the first press gives 30 and the next wraps to 6; four presses
    // come back to the start.
    for (int expected : {30, 6, 12, 18})
    {
        press(button, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ(graph.rangeDb, expected);
    }
    EXPECT_EQ(graph.selectedBand, -1);
}

TEST_F(EqGraphTest, HandlePickingPrefersTheNearestAndTheLowerIndexOnATie)
{
    // Bands 5 and 2 share one spot, and the higher one is placed first so that the order of
    // placing cannot explain the result. Band 7 is about 27 pixels to the right.
    rig.putBand(5, mix::bell, 1000.0f, 0.0f);
    rig.putBand(2, mix::bell, 1000.0f, 0.0f);
    rig.putBand(7, mix::bell, 1200.0f, 0.0f);
    rig.tick();
    const auto p = graph.handlePosition(1);
    EXPECT_EQ(graph.bandAt(p), 1);
    EXPECT_EQ(graph.bandAt(graph.handlePosition(6)), 6);
    // The pick radius excludes its own limit: 14 pixels away misses, 13.9 still hits. The offset
    // is vertical, which keeps the neighbour at 1200 Hz farther away.
    EXPECT_EQ(graph.bandAt(p + juce::Point<float>(0.0f, 14.0f)), -1);
    EXPECT_EQ(graph.bandAt(p + juce::Point<float>(0.0f, 13.9f)), 1);
}

TEST_F(EqGraphTest, TheWheelStepsSlopesAndWidensQ)
{
    rig.putBand(1, mix::highCut, 12000.0f, 0.0f);
    rig.set("b1Slope", 8);
    rig.putBand(2, mix::bell, 500.0f, 3.0f, 2.0f);
    rig.putBand(3, mix::flatTilt, 2000.0f, 3.0f, 0.7f);
    rig.putBand(4, mix::lowCut, 40.0f, 0.0f);
    rig.set("b4Slope", 3);
    rig.tick();
    // Slope 8 stays at 8 when the wheel goes up.
    wheel(graph.handlePosition(0), 0.5f);
    EXPECT_EQ(juce::roundToInt(rig.band(1, "Slope")), 8);
    // A wheel delta of zero counts as a step down for slopes, from 3 to 2, but leaves a bell's Q
    // alone, as the next check shows.
    wheel(graph.handlePosition(3), 0.0f);
    EXPECT_EQ(juce::roundToInt(rig.band(4, "Slope")), 2);
    wheel(graph.handlePosition(1), 0.0f);
    EXPECT_NEAR(rig.band(2, "Q"), 2.0f, 1e-3f);
    // A flat tilt ignores the wheel, so its Q stays as set.
    wheel(graph.handlePosition(2), 0.5f);
    EXPECT_NEAR(rig.band(3, "Q"), 0.7f, 1e-3f);
    // The pointer is then far from every handle, so the wheel acts on the selected band. A delta
    // of 0.25 multiplies Q by exp(0.3), from 2 to about 2.7.
    graph.selectBand(1);
    wheel({xOf(50.0f), yOf(-15.0f)}, 0.25f);
    EXPECT_NEAR(rig.band(2, "Q"), 2.0f * std::exp(0.3f), 2e-3f);
}

TEST_F(EqGraphTest, TheBandMenuShowsTheBandAndItsResultsActEvenAfterTheGraphIsGone)
{
    rig.putBand(1, mix::lowCut, 40.0f, 0.0f);
    rig.set("b1Slope", 3);
    rig.putBand(2, mix::bell, 800.0f, 4.5f);
    rig.set("b2Dyn", 1);
    // 30 ms equals neither listed speed, yet SLOW at 40 ms gets the tick and MEDIUM at 10 ms does
    // not.
    rig.set("eqAtk", 30);
    rig.processor().setSoloBandOnMessageThread(1);
    rig.tick();

    const auto cut = graph.buildBandMenu(0), bell = graph.buildBandMenu(1);
    struct Check
    {
        const juce::PopupMenu* menu;
        int id;
        juce::String text;
        bool enabled, ticked;
    };
    // Ids are grouped by hundreds: types from 100, slopes from 200, stereo placement from 300,
    // actions from 400 and speeds from 500. A cut offers slopes but no gain reset or dynamics; a
    // bell is the other way round, though its disabled slope entry still shows its tick.
    const Check checks[] = {
        {&cut, 103, "LOW CUT", true, true},
        {&cut, 203, mix::slopeName(3), true, true},
        {&cut, 0, "Slope", true, false},
        {&cut, 403, "Dynamic (moves only when this part gets loud)", false, false},
        {&cut, 401, "Reset gain to 0 dB", false, false},
        {&cut, 400, "Solo (hear just this band)", true, false},
        {&bell, 0, "Slope", false, false},
        {&bell, 201, mix::slopeName(1), false, true},
        {&bell, 403, "Dynamic (moves only when this part gets loud)", true, true},
        {&bell, 400, "Solo (hear just this band)", true, true},
        {&bell, 502, "SLOW (40 ms / 500 ms)", true, true},
        {&bell, 501, "MEDIUM (10 ms / 150 ms)", true, false},
        {&bell, 404, "Flip gain (boost <> cut)", true, false},
        {&bell, 402, "Remove band", true, false},
        {&bell, 300, "STEREO", true, true},
    };
    for (const auto& c : checks)
    {
        SCOPED_TRACE(c.text.toStdString());
        const auto* item = findItem(*c.menu, c.id, c.text);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, c.text);
        EXPECT_EQ(item->isEnabled, c.enabled);
        EXPECT_EQ(item->isTicked, c.ticked);
    }
    const auto* header = findItem(bell, 0, "BAND 2");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->isSectionHeader);

    // The result handler is static and gets the band index and this pointer, which turns null when
    // the graph is deleted, so a menu may answer after the editor has closed.
    juce::Component::SafePointer<mix::EqGraph> safe(&graph);
    mix::EqGraph::bandMenuResult(404, 1, safe);
    EXPECT_NEAR(rig.band(2, "Gain"), -4.5f, 0.01f);
    mix::EqGraph::bandMenuResult(500, 1, safe);
    EXPECT_NEAR(rig.get("eqAtk"), 1.0f, 1e-3f);
    EXPECT_NEAR(rig.get("eqRel"), 60.0f, 1e-3f);
    mix::EqGraph::bandMenuResult(107, 1, safe);
    EXPECT_EQ(juce::roundToInt(rig.band(2, "Type")), (int)mix::tilt);
    mix::EqGraph::bandMenuResult(402, 0, safe); // another band: the solo stays
    EXPECT_EQ(rig.processor().getSoloBand(), 1);
    mix::EqGraph::bandMenuResult(402, 1, safe);
    EXPECT_EQ(rig.band(2, "On"), 0.0f);
    EXPECT_EQ(rig.processor().getSoloBand(), -1);
    mix::EqGraph::bandMenuResult(400, 0, safe);
    EXPECT_EQ(rig.processor().getSoloBand(), 0);

    // With the panel gone the handler finds a null pointer. Id 304 would select stereo entry 4, so
    // a value still at 0 shows that nothing was written.
    rig.panel.reset();
    mix::EqGraph::bandMenuResult(401, 0, safe);
    mix::EqGraph::bandMenuResult(300 + 4, 0, safe);
    EXPECT_EQ(juce::roundToInt(rig.band(1, "St")), 0);
}

TEST_F(EqGraphTest, GainScaleDrawsTheCurveScaledWhileTheHandleStays)
{
    rig.putBand(1, mix::bell, 1000.0f, 6.0f);
    rig.set("eqScale", 50);
    rig.set("eqPhase", 1);
    rig.tick();
    // Curve points are spread logarithmically, index 0 at 20 Hz and 219 at 20 kHz, which puts 1
    // kHz at index 124. There the 50 % scale halves the bell's 6 dB to 3, while the handle stays
    // at the stored 6.
    const int j = juce::roundToInt(219.0 * std::log(1000.0 / 20.0) / std::log(1000.0));
    EXPECT_NEAR(graph.bandCurves[0][(size_t)j], 3.0f, 0.15f);
    EXPECT_NEAR(graph.handlePosition(0).y, yOf(6.0f), 1e-3f);
    EXPECT_NEAR(graph.totalCurve[(size_t)j], 3.0f, 0.15f);
}

TEST_F(EqGraphTest, ThePreSpectrumShowsOnlyWhileAudioEntersTheEqualiser)
{
    EXPECT_EQ(graph.ticksSincePre, 1000); // hidden until audio first arrives
    rig.putBand(1, mix::bell, 1000.0f, 6.0f);
    rig.feed(8);
    rig.tick();
    EXPECT_EQ(graph.ticksSincePre, 0);
    EXPECT_GT(graph.postSpectrum[100], -100.0f);
    // No audio is fed in these ticks, so each adds one to the count that the last feed had brought
    // back to 0.
    for (int i = 0; i < 15; ++i)
        rig.tick();
    EXPECT_EQ(graph.ticksSincePre, 15);
}

// The curves' outlines are kept from paint to paint: a graph that has painted before draws the pixels of a
// graph painting for the first time, also after the bands, the pixel scale or the size change.
TEST_F(EqGraphTest, KeptCurveOutlinesDrawWhatAFreshGraphDraws)
{
    const auto picture = [](mix::EqGraph& g, float scale)
    { return g.createComponentSnapshot(g.getLocalBounds(), true, scale); };
    const auto sameAsFresh = [&](float scale)
    {
        // Shares the processor and so has the same bands, but has kept nothing yet. It needs the
        // size and a refresh before it can be compared.
        mix::EqGraph fresh(rig.processor());
        fresh.setSize(graph.getWidth(), graph.getHeight());
        fresh.refresh();
        const auto kept = picture(graph, scale), first = picture(fresh, scale);
        for (int y = 0; y < kept.getHeight(); ++y)
            for (int x = 0; x < kept.getWidth(); ++x)
                if (kept.getPixelAt(x, y) != first.getPixelAt(x, y))
                    return false;
        return true;
    };
    rig.putBand(1, mix::bell, 1000.0f, 6.0f);
    rig.putBand(2, mix::bell, 200.0f, -4.0f);
    rig.tick();
    // The picture is thrown away; painting once gives the graph outlines to keep, without which
    // the comparison would prove nothing.
    picture(graph, 1.0f);
    EXPECT_TRUE(sameAsFresh(1.0f));
    EXPECT_TRUE(sameAsFresh(2.0f)) << "a new pixel scale";
    rig.putBand(1, mix::bell, 3000.0f, 9.0f);
    rig.tick();
    EXPECT_TRUE(sameAsFresh(2.0f)) << "a band moved";
    graph.setSize(800, 300);
    EXPECT_TRUE(sameAsFresh(2.0f)) << "a new size";
    graph.setSize((int)W, (int)H);
}

// The still shapes over the spectra keep their edge tables: the graph draws the pixels of filling every shape
// afresh, with dynamic bands moving over both spectra and a band selected, hovered and soloed, at window
// scales, and after the bands, the theme, the scale or the size change.
TEST_F(EqGraphTest, KeptShapesDrawWhatFillingThemAfreshDraws)
{
    const auto sameAsAfresh = [&](float scale)
    {
        graph.createComponentSnapshot(graph.getLocalBounds(), true, scale); // builds what it keeps
        const auto kept = graph.createComponentSnapshot(graph.getLocalBounds(), true, scale);
        // The switch belongs to the class and not to this graph, so it is turned off again before
        // the comparison, or later paints would not use the kept shapes.
        KeptShape::fillAfreshForTesting(true);
        const auto afresh = graph.createComponentSnapshot(graph.getLocalBounds(), true, scale);
        KeptShape::fillAfreshForTesting(false);
        return identicalPixels(kept, afresh);
    };
    rig.putBand(1, mix::lowCut, 40.0f, 0.0f);
    rig.putBand(2, mix::bell, 300.0f, 5.0f, 1.4f);
    rig.putBand(3, mix::bell, 1200.0f, -4.0f, 1.4f);
    rig.set("b3Dyn", 1);
    rig.set("b3Thr", -50);
    rig.set("b3Range", -8);
    rig.putBand(4, mix::bell, 5000.0f, 3.0f, 2.0f);
    rig.set("b4St", 3);
    for (int t = 0; t < 4; ++t)
    {
        rig.feed(4, 0.6f);
        rig.tick();
    }
    // Makes sure band 3's dynamics are really moving; a still curve would leave the case of shapes
    // over a moving one untested.
    ASSERT_TRUE(graph.dynamicMoving);
    graph.selectBand(1);
    graph.hoverBand = 3;
    rig.processor().setSoloBandOnMessageThread(2);
    // At 1.05 edges fall between whole pixels, where a kept edge table could differ from a fresh
    // fill in its blending.
    for (const float scale : {1.0f, 1.05f, 2.0f})
    {
        SCOPED_TRACE(scale);
        EXPECT_TRUE(sameAsAfresh(scale));
    }
    rig.putBand(2, mix::bell, 700.0f, -7.0f);
    graph.selectBand(3);
    rig.tick();
    EXPECT_TRUE(sameAsAfresh(2.0f)) << "the bands changed";
    applyThemePalette(themeVector);
    EXPECT_TRUE(sameAsAfresh(2.0f)) << "a new theme";
    // The palette is set by a free function and outlives the rig, so it is put back for the tests
    // that follow.
    applyThemePalette(0);
    graph.setSize(700, 260);
    EXPECT_TRUE(sameAsAfresh(2.0f)) << "a new size";
    graph.setSize((int)W, (int)H);
    rig.processor().clearSoloBandOnMessageThread(2);
}

// A graph at rest asks for no repaint on a tick; a band change, new audio and the rack switch each do.
TEST_F(EqGraphTest, ATickRepaintsOnlyWhenWhatTheGraphShowsChanged)
{
    // Counts what exactly one tick adds, so any repaint asked for before it is left out.
    const auto repaintsOfATick = [&]
    {
        const int before = graph.tickRepaints;
        rig.tick();
        return graph.tickRepaints - before;
    };
    rig.putBand(1, mix::bell, 1000.0f, 6.0f);
    EXPECT_EQ(repaintsOfATick(), 1) << "a new band";
    EXPECT_EQ(repaintsOfATick(), 0) << "at rest";
    rig.feed(4, 0.5f);
    EXPECT_EQ(repaintsOfATick(), 1) << "new audio";
    rig.set("rackOn", 0);
    // This tick takes up the repaint for switching the rack off, so that the next one measures the
    // graph at rest.
    rig.tick();
    EXPECT_EQ(repaintsOfATick(), 0) << "at rest with the rack off";
    rig.set("rackOn", 1);
    EXPECT_EQ(repaintsOfATick(), 1) << "the rack switched on";
}

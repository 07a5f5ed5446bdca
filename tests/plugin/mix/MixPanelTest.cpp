/*
 * Checks the panel's layout and behaviour through its members, with no drawing. A test changes
 * parameters or sends mouse events, ticks the rig, and reads back bounds, enabled states, texts
 * and the processor's values. Drags go through press, moves and release in that order, since the
 * new module order is stored at the release. The expected positions hold for the 1080 x 860 panel
 * that the rig builds.
 */
#include "MixPanelFixture.h"

#include "mix/dsp/RackTables.h"

using namespace quorvane;
using namespace quorvane::test;

namespace
{
struct MixPanelTest : ::testing::Test
{
    PanelRig rig;
    mix::MixPanel& p = *rig.panel;

    // Marks the event as dragged even for a press, so a handler sees the same flag through the
    // whole gesture.
    juce::MouseEvent at(juce::Point<int> pt, juce::Point<int> down)
    {
        return graphEvent(p, pt.toFloat(), down.toFloat(), {}, 1, true);
    }
    // Drags module m by its caption strip.
    void dragModule(int m, int dx, std::function<void()> midway = {})
    {
        // The start is kept from before the press, because the box's bounds move along with the
        // drag. The point (40, 10) lies in the caption strip, whose last draggable row is 33.
        const auto start = p.moduleBounds[(size_t)m].getPosition() + juce::Point<int>(40, 10);
        p.mouseDown(at(start, start));
        // Goes halfway first, so the box must be placed from the start of the drag: adding each
        // event's offset to the last would carry it 1.5 times dx.
        p.mouseDrag(at(start + juce::Point<int>(dx / 2, 0), start));
        p.mouseDrag(at(start + juce::Point<int>(dx, 0), start));
        // Runs with the button still held, for checks on the state in the middle of a drag.
        if (midway)
            midway();
        p.mouseUp(at(start + juce::Point<int>(dx, 0), start));
    }
};

juce::String orderText(const int* order)
{
    // The names stand in the order of the module numbers, so an entry of a row in the order table
    // can index them directly.
    static const char* names[4] = {"EQ", "COMP", "TAPE", "DRIFT"};
    return juce::String("Order: ") + names[order[0]] + " > " + names[order[1]] + " > " + names[order[2]] +
           " > " + names[order[3]];
}
} // namespace

TEST_F(MixPanelTest, TheStandardLayout)
{
    EXPECT_EQ(p.graph.getBounds(), juce::Rectangle<int>(24, 130, 1032, 370));
    EXPECT_EQ(p.bandStripArea.getY(), 506);
    EXPECT_EQ(p.moduleRowArea, juce::Rectangle<int>(24, 550, 1032, 256));
    EXPECT_EQ(p.statusArea, juce::Rectangle<int>(24, 810, 1032, 26));
    // The boxes are 380, 330, 140 and 140 wide with 14 px between them, so the last one ends at
    // 1056, the graph's right edge.
    const int xs[4] = {24, 418, 762, 916};
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(p.moduleBounds[(size_t)m].getX(), xs[m]) << m;
    EXPECT_EQ(p.closeButton.getBounds(), juce::Rectangle<int>(1056 - 44 + 4, 24 + 8, 36, 36));
    EXPECT_EQ(p.eqModelButtons[1]->getY(), p.moduleBounds[0].getY() + 38);
    EXPECT_EQ(p.outputKnob.getY(), p.moduleBounds[0].getY() + 88);
    EXPECT_EQ(p.eqTextArea.getY(), p.moduleBounds[0].getY() + 190);
    EXPECT_EQ(p.tapeTextArea.getHeight(), 54);
    // Comes to (432, 774) and 302 x 18: the COMP box less 14 px at the left, right and bottom.
    EXPECT_EQ(p.grMeterArea, juce::Rectangle<int>(418 + 14, 550 + 256 - 14 - 18, 330 - 28, 18));
    EXPECT_FALSE(p.resolutionBox.isVisible());
    EXPECT_TRUE(p.addBandButton.isVisible());
    EXPECT_FALSE(p.soloButton.isVisible());
    EXPECT_EQ(p.statusText, "Tap a vibe to start, or double-click the EQ graph to add a band");
}

TEST_F(MixPanelTest, DraggingModulesReordersTheRack)
{
    struct Case
    {
        int module, dx, startOrder, expectedRow;
    };
    const auto* orders = mix::moduleOrders();
    // EQ's centre at 214; DRIFT's at 986: 772 px is exactly equal and does not pass it, 773 does.
    const Case cases[] = {{mix::moduleEq, 773, 0, 9},
                          {mix::moduleEq, 772, 0, 8},
                          {mix::moduleEq, 0, 0, 0},
                          {mix::moduleDrift, -900, 0, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dx);
        rig.set("rackOrder", c.startOrder);
        // Off before each drag, so the check below shows that the drop itself switches the rack
        // on, even when the box moved by 0 px.
        rig.set("rackOn", 0);
        rig.tick();
        dragModule(c.module, c.dx);
        const int row = juce::roundToInt(rig.get("rackOrder"));
        if (c.expectedRow >= 0)
            EXPECT_EQ(row, c.expectedRow);
        else
            EXPECT_EQ(orders[row][0], mix::moduleDrift);
        EXPECT_EQ(rig.get("rackOn"), 1.0f);
        EXPECT_EQ(p.statusText, orderText(orders[row]));
        EXPECT_EQ(p.dragModule, -1);
        // Whichever module comes first takes the row's left edge, so the new order has been laid
        // out and not just stored.
        EXPECT_EQ(p.moduleBounds[(size_t)orders[row][0]].getX(), 24);
    }
    EXPECT_EQ(orderText(orders[9]), "Order: COMP > TAPE > DRIFT > EQ");
}

TEST_F(MixPanelTest, ControlsFollowADragAndTheHostOrderCountsOnlyAtTheRelease)
{
    const auto home = p.amountKnob.getPosition();
    const auto start = p.moduleBounds[1].getPosition() + juce::Point<int>(40, 10);
    p.mouseDown(at(start, start));
    p.mouseDrag(at(start + juce::Point<int>(-60, 0), start));
    EXPECT_EQ(p.amountKnob.getPosition(), home + juce::Point<int>(-60, 0));
    // homePositions keeps where a control sits without the drag; the shown place is that plus the
    // offset of -60.
    EXPECT_EQ(p.compModelButtons[2]->getX(), p.homePositions[p.compModelButtons[2]].x - 60);
    // The host changes the order while the box is held. The layout waits, but the release must
    // sort COMP in among the others as this new order has them, not as they were at the press.
    rig.set("rackOrder", 23); // DRIFT TAPE COMP EQ
    rig.tick();
    EXPECT_EQ(p.moduleBounds[0].getX(), 24); // no re-layout mid-drag
    p.mouseUp(at(start + juce::Point<int>(-60, 0), start));
    // COMP's centre moved to 523, left of nothing but EQ's 214: among DRIFT, TAPE, EQ it goes after EQ?
    // The boxes before the drag: EQ 214, TAPE 832, DRIFT 986; c = 523 passes only EQ's centre, but the
    // others follow the parameter's order DRIFT, TAPE, EQ: p stays 0 until a centre left of c: EQ is third.
    const int* order = mix::moduleOrders()[juce::roundToInt(rig.get("rackOrder"))];
    EXPECT_EQ(order[0], mix::moduleDrift);
    EXPECT_EQ(order[1], mix::moduleTape);
    EXPECT_EQ(order[2], mix::moduleEq);
    EXPECT_EQ(order[3], mix::moduleComp);
}

TEST_F(MixPanelTest, APressBelowTheCaptionStartsNoDrag)
{
    // The two presses are one row apart and fix the strip's height: offset 34 is below it, 33
    // still inside.
    const auto below = p.moduleBounds[0].getPosition() + juce::Point<int>(40, 34);
    p.mouseDown(at(below, below));
    EXPECT_EQ(p.dragModule, -1);
    const auto inside = p.moduleBounds[0].getPosition() + juce::Point<int>(40, 33);
    p.mouseDown(at(inside, inside));
    EXPECT_EQ(p.dragModule, 0);
}

TEST_F(MixPanelTest, ModelStateFollowsTheParametersWithinOneTick)
{
    struct Case
    {
        int eq, comp, phase;
    };
    // Model 0 means off, for EQ and COMP alike, and phase 2 is the one that has a resolution to
    // choose. The cases mix these so that each control has to follow its own parameter.
    const Case cases[] = {{0, 0, 2}, {3, 0, 1}, {0, 2, 0}, {4, 4, 2}};
    for (const auto& c : cases)
    {
        // Packs the case into three digits: EQ 4, COMP 4 and phase 2 show as 442.
        SCOPED_TRACE(c.eq * 100 + c.comp * 10 + c.phase);
        rig.set("eqType", c.eq);
        rig.set("compType", c.comp);
        rig.set("eqPhase", c.phase);
        rig.tick();
        EXPECT_EQ(p.resolutionBox.isVisible(), c.phase == 2);
        EXPECT_EQ(p.amountKnob.isEnabled(), c.comp > 0);
        EXPECT_EQ(p.mixKnob.isEnabled(), c.comp > 0);
        EXPECT_EQ(p.outputKnob.isEnabled(), c.eq > 0);
        EXPECT_EQ(p.autoGainButton.isEnabled(), c.eq > 0);
        EXPECT_EQ(p.scaleKnob.isEnabled(), c.eq > 0);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(p.eqModelButtons[i]->getToggleState(), i == c.eq);
            EXPECT_EQ(p.compModelButtons[i]->getToggleState(), i == c.comp);
        }
    }
    // A preset's rack string shows as well.
    rig.processor().applyRackString("on=1;eq=2;c=3;or=9");
    rig.tick();
    EXPECT_TRUE(p.eqModelButtons[2]->getToggleState());
    // Order 9 starts with COMP, so its box stands at the left edge once the rack string has been
    // taken over.
    EXPECT_EQ(p.moduleBounds[mix::moduleComp].getX(), 24);
}

TEST_F(MixPanelTest, TheStripDimsWhatTheBandTypeCannotUse)
{
    rig.set("rackOn", 1);
    rig.set("eqType", 4);
    rig.putBand(1, mix::lowCut, 50.0f, 0.0f);
    rig.set("b1Dyn", 1);
    rig.tick();
    // The strip shows the selected band, so its controls have something to follow only after this
    // call.
    p.graph.selectBand(0);
    struct Case
    {
        int type;
        bool gain, slope, q, dyn, dynKnobs;
    };
    // A cut has a slope but no gain, a bell has gain and can be dynamic, a tilt has gain alone,
    // and a notch keeps just its Q.
    const Case cases[] = {{mix::lowCut, false, true, true, false, false},
                          {mix::bell, true, false, true, true, true},
                          {mix::flatTilt, true, false, false, false, false},
                          {mix::notch, false, false, true, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        rig.set("b1Type", c.type);
        rig.tick();
        EXPECT_EQ(p.gainBar.isEnabled(), c.gain);
        // A component stores its alpha in eight bits, so 0.35 reads back as 89 / 255 = 0.349;
        // hence the tolerance.
        EXPECT_NEAR(p.gainBar.getAlpha(), c.gain ? 1.0f : 0.35f, 0.005f);
        EXPECT_EQ(p.slopeBox.isEnabled(), c.slope);
        EXPECT_EQ(p.qBar.isEnabled(), c.q);
        EXPECT_EQ(p.dynButton.isEnabled(), c.dyn);
        // The button still shows the stored setting when the type cannot use it, so going back to
        // a bell brings the dynamics back.
        EXPECT_TRUE(p.dynButton.getToggleState());
        EXPECT_EQ(p.thresholdBar.isEnabled(), c.dynKnobs);
        EXPECT_NEAR(p.rangeBar.getAlpha(), c.dynKnobs ? 1.0f : 0.35f, 0.005f);
    }
    rig.set("b1Dyn", 0);
    rig.tick();
    EXPECT_FALSE(p.dynButton.getToggleState());
    rig.processor().setSoloBandOnMessageThread(0);
    rig.tick();
    EXPECT_TRUE(p.soloButton.getToggleState());

    rig.set("b1On", 0); // the host switches the band off
    rig.tick();
    // The selection goes with the band, and with no selection the strip's controls are hidden.
    EXPECT_EQ(p.graph.selectedBand, -1);
    EXPECT_FALSE(p.typeBox.isVisible());
}

TEST_F(MixPanelTest, TheMeterRisesAtOnceAndFallsByAThirdATick)
{
    // Written straight into the rack, as no audio runs here that would set it. The reference stays
    // tied to the rack, so later writes are seen by the next tick.
    auto& gr = const_cast<mix::MixRack&>(rig.processor().getMixRack()).gainReductionDb;
    gr = 10.0f;
    rig.tick();
    EXPECT_FLOAT_EQ(p.grShown, 10.0f);
    gr = 0.0f;
    // Each tick keeps 0.7 of the shown value while the input is lower: 10, 7, 4.9, 3.43.
    for (float expected : {7.0f, 4.9f, 3.43f})
    {
        rig.tick();
        EXPECT_NEAR(p.grShown, expected, 1e-4f);
    }
    // The first value under the bound of 0.071 is 10 x 0.7^14 = 0.068, so 43 ticks in all are
    // plenty. After that the value has to stand still exactly.
    for (int i = 0; i < 40; ++i)
        rig.tick();
    const float settled = p.grShown;
    EXPECT_LE(settled, 0.05f / 0.7f);
    rig.tick();
    EXPECT_EQ(p.grShown, settled);
}

TEST_F(MixPanelTest, ClosingThePanelEndsASolo)
{
    rig.processor().setSoloBandOnMessageThread(5);
    // Destroys the panel and leaves the processor alive; p refers to nothing from here on.
    rig.panel.reset();
    EXPECT_EQ(rig.processor().getSoloBand(), -1);
}

TEST_F(MixPanelTest, TheCubeIconSpinsForTwentyOneTicksAndRerollsOnceHalfway)
{
    const auto before = p.stickers;
    p.randomRack();
    int changes = 0;
    // Taken after randomRack(), so a change made by the call itself would not count as the reroll.
    auto last = p.stickers;
    int ticks = 0;
    // A negative spin means that the cube is at rest; the limit of 100 ends the loop if it never
    // gets there.
    while (p.spin >= 0.0f && ticks < 100)
    {
        rig.tick();
        ++ticks;
        if (p.stickers != last)
            ++changes;
        last = p.stickers;
    }
    EXPECT_EQ(ticks, 21);
    EXPECT_EQ(changes, 1);
    juce::ignoreUnused(before);
}

/*
 * Plays mouse gestures into a CubeView and checks that a press on the cube asks for a twist while
 * a press beside it orbits the view. A twist travels as a command to the processor and is seen
 * only after render() has run a block and takeEvents() has drained the queue. Orbiting sends no
 * command and shows directly in the view's yaw and pitch. Tests paint before pressing so that
 * there are current faces to hit, and aim with ReferenceView, whose yaw must be set by hand once
 * the view has been orbited.
 */
#include "CubeViewFixture.h"

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::ReferenceView;

constexpr int frontCentre = 9 * 2 + 3 * 1 + 1; // face F, row 1, column 1

// Drops the event's fast flag, leaving the three values that a requested twist also has.
Twist twistOf(const TwistEvent& e)
{
    return {e.axis, e.layer, e.dir};
}

struct DragCase
{
    const char* what;
    // Index 9 * face + 3 * row + column; 16 is face 1, row 2, column 1.
    int sticker;
    // Screen pixels, so positive dy is downwards, opposite to the model's y.
    float dx, dy;
};

class CubeViewDrag : public ::testing::TestWithParam<DragCase>
{
};

TEST(CubeViewInput, FrontCentreDraggedRightTurnsTheMiddleSliceOnce)
{
    CubeViewRig rig;
    rig.paint();
    const ReferenceView ref;
    const Sticker& s = rig.view->getCube().stickers[frontCentre];
    const auto at = ref.stickerCentre(s);

    // Moves are measured from the press, and one press gives at most one twist, so the second drag
    // must add no event although it goes well past the threshold.
    rig.press(at);
    rig.dragTo(at + juce::Point<float>(20.0f, 0.0f));
    rig.dragTo(at + juce::Point<float>(60.0f, 0.0f)); // further dragging sends nothing more
    rig.release(at + juce::Point<float>(60.0f, 0.0f));
    rig.render();

    const auto events = rig.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    // Turning about y (dir +1) carries the front centre towards +x, which the default angles show as
    // rightward.
    EXPECT_EQ(twistOf(events[0]), (Twist{1, 0, 1}));
    EXPECT_EQ(twistOf(events[0]), ref.expectedTwist(s, 20.0, 0.0));
    EXPECT_FALSE(events[0].fast);
    EXPECT_DOUBLE_EQ(rig.view->getYaw(), -36.0);
}

// The threshold is inclusive: 11.9 px sends nothing and 12.0 px does. The drag upwards that
// follows belongs to the same press, so it is ignored despite its length.
TEST(CubeViewInput, TwistNeedsTwelvePixels)
{
    CubeViewRig rig;
    rig.paint();
    const auto at = ReferenceView().stickerCentre(rig.view->getCube().stickers[frontCentre]);

    rig.press(at);
    rig.dragTo(at + juce::Point<float>(11.9f, 0.0f));
    rig.render();
    EXPECT_TRUE(rig.takeEvents().empty());

    rig.dragTo(at + juce::Point<float>(12.0f, 0.0f));
    rig.dragTo(at + juce::Point<float>(0.0f, -30.0f));
    rig.render();
    EXPECT_EQ(rig.takeEvents().size(), 1u);

    // A new press may twist again.
    rig.release(at);
    rig.press(at);
    rig.dragTo(at + juce::Point<float>(0.0f, -30.0f));
    rig.render();
    const auto events = rig.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    // For 30 px up, turning about x scores -30 and turning about y about -9. The larger magnitude
    // picks axis 0, and its sign gives dir -1.
    EXPECT_EQ(twistOf(events[0]), (Twist{0, 0, -1})); // the M slice, front moving up
}

// The expected twist comes from ReferenceView's own scoring of the two axes that lie in the
// sticker's face, so a new case needs only a sticker and a drag.
TEST_P(CubeViewDrag, SendsTheTwistThatFollowsTheDrag)
{
    const auto c = GetParam();
    CubeViewRig rig;
    rig.paint();
    const ReferenceView ref;
    const Sticker& s = rig.view->getCube().stickers[(size_t)c.sticker];
    const auto at = ref.stickerCentre(s);

    rig.press(at);
    rig.dragTo(at + juce::Point<float>(c.dx, c.dy));
    rig.render();
    const auto events = rig.takeEvents();
    ASSERT_EQ(events.size(), 1u) << c.what;
    EXPECT_EQ(twistOf(events[0]), ref.expectedTwist(s, c.dx, c.dy)) << c.what;
}

// Three stickers from each side visible at the default angles, with drags all longer than the 12
// px a twist needs.
INSTANTIATE_TEST_SUITE_P(Stickers, CubeViewDrag,
                         ::testing::Values(DragCase{"U corner to the right", 0, 25.0f, 3.0f},
                                           DragCase{"U centre towards the viewer", 4, -5.0f, 30.0f},
                                           DragCase{"U edge away", 7, 10.0f, -25.0f},
                                           DragCase{"R centre down", 13, 0.0f, 30.0f},
                                           DragCase{"R corner left", 9, -28.0f, 8.0f},
                                           DragCase{"R edge up-right", 16, 20.0f, -20.0f},
                                           DragCase{"F corner left", 18, -30.0f, 0.0f},
                                           DragCase{"F edge down", 25, 2.0f, 26.0f},
                                           DragCase{"F corner up", 26, 1.0f, -24.0f}));

TEST(CubeViewInput, EqualScoresPickTheLowerAxis)
{
    CubeViewRig rig;
    rig.paint();
    // Orbit to yaw 0, where the front centre's two candidate directions are screen down and screen right.
    rig.press({4.0f, 4.0f});
    rig.dragTo({84.0f, 4.0f});
    rig.release({84.0f, 4.0f});
    // The tie below depends on the yaw being 0; at another angle the two directions would not be
    // exactly perpendicular on screen.
    ASSERT_DOUBLE_EQ(rig.view->getYaw(), 0.0);
    rig.paint();

    ReferenceView ref;
    ref.yaw = 0.0;
    const auto at = ref.stickerCentre(rig.view->getCube().stickers[frontCentre]);
    rig.press(at);
    // Both axes score 16 here. The later one wins only with a strictly larger score, so axis 0
    // stays chosen, and the positive score gives dir 1.
    rig.dragTo(at + juce::Point<float>(16.0f, 16.0f));
    rig.render();
    const auto events = rig.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(twistOf(events[0]), (Twist{0, 0, 1}));
}

TEST(CubeViewInput, GapBetweenStickersStillHitsACell)
{
    CubeViewRig rig;
    rig.paint();
    const ReferenceView ref;
    // The border between the front centre and its right neighbour, on the cube's surface.
    const auto gap = ref.screen({1.03 * 0.5, 0.0, 1.03 * 1.5});
    rig.press(gap);
    rig.dragTo(gap + juce::Point<float>(0.0f, 30.0f));
    rig.render();
    EXPECT_EQ(rig.takeEvents().size(), 1u);
    EXPECT_DOUBLE_EQ(rig.view->getPitch(), 26.0);
}

TEST(CubeViewInput, EmptySpaceOrbitsWithinThePitchLimits)
{
    CubeViewRig rig;
    rig.paint();
    rig.press({5.0f, 5.0f});
    // 400 px is 180 degrees, so both vertical drags run into a limit.
    rig.dragTo({5.0f, 405.0f});
    EXPECT_DOUBLE_EQ(rig.view->getPitch(), 85.0);
    rig.dragTo({5.0f, -395.0f});
    EXPECT_DOUBLE_EQ(rig.view->getPitch(), -85.0);
    // The angles are worked out from where the press began, not from the last clamped value: back
    // at the starting height the pitch is 26 again, and 100 px across gives -36 + 45 = 9.
    rig.dragTo({105.0f, 5.0f});
    EXPECT_NEAR(rig.view->getPitch(), 26.0, 1e-9);
    EXPECT_NEAR(rig.view->getYaw(), 9.0, 1e-9);
    rig.dragTo({2005.0f, 5.0f});
    EXPECT_NEAR(rig.view->getYaw(), 864.0, 1e-9); // not wrapped
    rig.release({2005.0f, 5.0f});
    rig.render();
    EXPECT_TRUE(rig.takeEvents().empty());
}

// With no area there is no face to hit, so the press falls through to orbiting: 40 px adds 18
// degrees.
TEST(CubeViewInput, ZeroSizedViewOnlyOrbits)
{
    CubeViewRig rig(0, 0);
    rig.paint();
    rig.press({0.0f, 0.0f});
    rig.dragTo({40.0f, 0.0f});
    rig.render();
    EXPECT_TRUE(rig.takeEvents().empty());
    EXPECT_NEAR(rig.view->getYaw(), -18.0, 1e-9);
}

TEST(CubeViewInput, OrbitingInThrowedNudgesTheDrips)
{
    CubeViewRig rig;
    rig.paint();
    applyThemePalette(themeThrowed);
    // Only the change is checked, so the drips' starting velocities don't matter.
    std::vector<float> before;
    for (const auto& d : rig.view->getDripSet().drips)
        before.push_back(d.swayVelocity);

    rig.press({5.0f, 5.0f});
    rig.dragTo({15.0f, 5.0f});   // 10 px right: -0.2
    // The nudge is taken from the move since the previous drag, at 0.02 per pixel against its
    // direction. 500 px would give 10 but is capped at 3, so the two drags together leave 2.8.
    rig.dragTo({-485.0f, 5.0f}); // 500 px left: capped at +3
    const auto& drips = rig.view->getDripSet().drips;
    for (size_t i = 0; i < drips.size(); ++i)
        EXPECT_NEAR(drips[i].swayVelocity - before[i], 2.8f, 1e-5f);
    rig.release({-485.0f, 5.0f});

    // Outside THROWED orbiting leaves them alone.
    applyThemePalette(themeArcade);
    rig.press({5.0f, 5.0f});
    rig.dragTo({300.0f, 5.0f});
    for (size_t i = 0; i < drips.size(); ++i)
        EXPECT_NEAR(drips[i].swayVelocity - before[i], 2.8f, 1e-5f);
}

} // namespace
} // namespace quorvane

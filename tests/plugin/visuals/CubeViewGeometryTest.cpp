/*
 * Checks the geometry a painted CubeView exposes: which stickers are visible, where their corners
 * fall, how they are ordered, and how a turning layer and the drips are placed. Each view test
 * paints first, because painting rebuilds the face list that the assertions read. A face carries
 * only an index, so its position and normal are looked up in the view's cube, and expected pixels
 * come from ReferenceView, which computes the same projection separately.
 */
#include "CubeViewFixture.h"

#include <map>
#include <set>

namespace quorvane
{
namespace
{

using test::CubeViewRig;
using test::ReferenceView;

// Classifies by normal, not by index, so the answer is the side a sticker faces now, even after
// twists. The numbers follow the sticker numbering, nine to a side: index 22 lies on side 2. The
// final 5 is what remains when no other normal matches, nz == -1.
int faceOf(const Sticker& s)
{
    if (s.ny == 1)
        return 0;
    if (s.nx == 1)
        return 1;
    if (s.nz == 1)
        return 2;
    if (s.ny == -1)
        return 3;
    return s.nx == -1 ? 4 : 5;
}

TEST(CubeViewGeometry, DefaultAnglesShowUpFrontAndRight)
{
    CubeViewRig rig;
    rig.paint();
    const auto& faces = rig.view->getFaces();
    ASSERT_EQ(faces.size(), 27u);

    std::set<int> sides;
    float frontX = 0.0f, rightX = 0.0f;
    for (const auto& f : faces)
    {
        const int side = faceOf(rig.view->getCube().stickers[(size_t)f.stickerIndex]);
        sides.insert(side);
        // Opposite corners average to the cell's middle; a ninth of each adds up to the side's
        // mean x. At yaw -36 the front's centre has a negative view x and the right side's a
        // positive one, so they fall either side of 250, the middle of a 500-pixel view.
        const float cx = (f.cellCorners[0].x + f.cellCorners[2].x) / 2.0f;
        if (side == 2)
            frontX += cx / 9.0f;
        else if (side == 1)
            rightX += cx / 9.0f;
    }
    EXPECT_EQ(sides, (std::set<int>{0, 1, 2}));
    EXPECT_LT(frontX, 250.0f);
    EXPECT_GT(rightX, 250.0f);

    // Faces are painted in list order, so nearer ones must come later to cover farther ones. Equal
    // depths are allowed.
    for (size_t i = 1; i < faces.size(); ++i)
        EXPECT_LE(faces[i - 1].depth, faces[i].depth); // farthest first
}

TEST(CubeViewGeometry, FacesMatchTheProjection)
{
    CubeViewRig rig;
    rig.paint();
    const ReferenceView ref;
    for (const auto& f : rig.view->getFaces())
    {
        const auto& s = rig.view->getCube().stickers[(size_t)f.stickerIndex];
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_LT(f.cellCorners[(size_t)k].getDistanceFrom(ref.corner(s, k, 0.5)), 1e-3f)
                << f.stickerIndex;
            EXPECT_LT(f.stickerCorners[(size_t)k].getDistanceFrom(ref.corner(s, k, 0.43)), 1e-3f)
                << f.stickerIndex;
        }
        const auto centre = (f.stickerCorners[0] + f.stickerCorners[2]) / 2.0f;
        EXPECT_NEAR(f.edgeLength, f.cellCorners[0].getDistanceFrom(f.cellCorners[1]), 1e-4f);
        EXPECT_GE(f.light, 0.0f);
        EXPECT_LE(f.light, 1.0f);
        EXPECT_EQ(f.colour, s.colour);
        EXPECT_TRUE(f.cellPath.contains(centre));
    }
}

TEST(CubeViewGeometry, EdgeOnSideIsNeitherDrawnNorHit)
{
    CubeViewRig rig;
    rig.paint();
    // Orbit to yaw 0: the right side's normal points across the view (view z 0).
    rig.press({4.0f, 4.0f});
    // 80 px at 0.45 degrees per pixel adds 36 to the starting yaw of -36.
    rig.dragTo({84.0f, 4.0f});
    rig.release({84.0f, 4.0f});
    rig.paint();
    EXPECT_EQ(rig.view->getFaces().size(), 18u);
    for (const auto& f : rig.view->getFaces())
        EXPECT_NE(faceOf(rig.view->getCube().stickers[(size_t)f.stickerIndex]), 1);

    // Just right of the front's right edge, where the edge-on side lies, a press orbits.
    ReferenceView ref;
    ref.yaw = 0.0;
    // The edge's midpoint projects to about (405, 318), and 2 px more clears the front. Had the
    // press hit a sticker, the yaw would stay at 0; instead 20 px of orbit gives 9.
    const auto edge = ref.screen({1.03 * 1.5, 0.0, 1.03 * 1.5}) + juce::Point<float>(2.0f, 0.0f);
    rig.press(edge);
    rig.dragTo(edge + juce::Point<float>(20.0f, 0.0f));
    EXPECT_NEAR(rig.view->getYaw(), 9.0, 1e-9);
}

// Ties the animation to the model: the angle a layer is drawn at must end exactly where the twist
// puts its stickers, or they would jump when the turn finishes. A sticker keeps its index through
// a twist, so entry i can be compared before and after. About y, for example, (0, 1, 1) facing +z
// ends at (1, 1, 0) facing +x.
TEST(CubeViewGeometry, QuarterRotationLandsWhereTheModelTwists)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        CubeState turned;
        turned.twist({axis, 1, 1});
        const CubeState solved;
        for (int i = 0; i < CubeState::numStickers; ++i)
        {
            const auto& s = solved.stickers[(size_t)i];
            const int coord = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            if (coord != 1)
                continue;
            Vec3 p{(double)s.x, (double)s.y, (double)s.z}, n{(double)s.nx, (double)s.ny, (double)s.nz};
            rotateAboutAxis(juce::MathConstants<double>::halfPi, axis, p);
            rotateAboutAxis(juce::MathConstants<double>::halfPi, axis, n);
            const auto& t = turned.stickers[(size_t)i];
            EXPECT_NEAR(p.x, t.x, 1e-12);
            EXPECT_NEAR(p.y, t.y, 1e-12);
            EXPECT_NEAR(p.z, t.z, 1e-12);
            EXPECT_NEAR(n.x, t.nx, 1e-12);
            EXPECT_NEAR(n.y, t.ny, 1e-12);
            EXPECT_NEAR(n.z, t.nz, 1e-12);
        }
    }
}

TEST(CubeViewGeometry, TwistingLayerTurnsOnScreen)
{
    CubeViewRig rig;
    rig.paint();
    std::map<int, juce::Point<float>> rest;
    for (const auto& f : rig.view->getFaces())
        rest[f.stickerIndex] = f.cellCorners[0];

    // The order matters: render() turns the command into an event, tick() lets the view start
    // animating it at 1000.0, and painting 0.1 s later catches the layer part-way.
    rig.pushTwist({1, 1, 1}); // U layer
    rig.render();
    rig.tick(1000.0);
    rig.now = 1000.1;
    rig.paint();
    const auto& faces = rig.view->getFaces();
    EXPECT_LE(faces.size(), 27u);
    int moved = 0, kept = 0;
    for (const auto& f : faces)
    {
        const auto& s = rig.view->getCube().stickers[(size_t)f.stickerIndex];
        const auto it = rest.find(f.stickerIndex);
        // A turn about y leaves y unchanged, so this test picks out the turning layer whether or
        // not the model has already been twisted.
        if (s.y == 1)
        {
            // A sticker absent from the resting picture has come into view with the turn, so it
            // counts as moved.
            if (it == rest.end() || it->second.getDistanceFrom(f.cellCorners[0]) > 2.0f)
                ++moved;
        }
        else
        {
            ASSERT_NE(it, rest.end());
            EXPECT_EQ(it->second, f.cellCorners[0]);
            ++kept;
        }
    }
    EXPECT_GE(moved, 9);
    EXPECT_EQ(kept, 12); // the lower two rows of F and R
}

// Two separately built views must agree exactly, hence EXPECT_EQ on floats.
TEST(CubeViewGeometry, DripsAreTheSameOnEveryRun)
{
    CubeViewRig a, b;
    const auto& da = a.view->getDripSet().drips;
    const auto& db = b.view->getDripSet().drips;
    ASSERT_EQ(da.size(), 15u);
    EXPECT_TRUE(a.view->getDripSet().drops.empty());
    for (size_t i = 0; i < da.size(); ++i)
    {
        EXPECT_EQ(da[i].x, db[i].x);
        EXPECT_EQ(da[i].height, db[i].height);
        EXPECT_EQ(da[i].restHeight, db[i].restHeight);
        EXPECT_EQ(da[i].width, db[i].width);
        // Each drip stays within 0.02 of the middle of its own fifteenth of the width; the first
        // is near 0.033.
        EXPECT_NEAR(da[i].x, (i + 0.5f) / 15.0f, 0.02f + 1e-6f);
        EXPECT_GE(da[i].height, 0.6f * da[i].restHeight - 1e-6f);
        EXPECT_LE(da[i].height, da[i].restHeight + 1e-6f);
        EXPECT_EQ(da[i].lift, 0.0f);
        // Drips 4 and 11 are the long ones. Of the rest, 1, 5, 9 and 13 may reach 1.05 and the
        // others 0.42.
        if (i == 4 || i == 11)
        {
            EXPECT_GE(da[i].restHeight, 2.4f);
            EXPECT_LE(da[i].restHeight, 3.0f);
        }
        else
            EXPECT_LE(da[i].restHeight, i % 4 == 1 ? 1.05f : 0.42f);
    }
}

} // namespace
} // namespace quorvane

/*
 * Projects the cube's stickers to screen polygons and turns mouse input into orbiting or layer
 * twists. buildFaces() rotates, culls, projects and depth-sorts the stickers into faces, and
 * mouseDown() searches that same list, so a press is matched against the faces as last built. A
 * press on a sticker can send one twist command to the processor, while a press beside the cube
 * orbits the view. The drag code does not touch the cube copy itself. The constructor fills that
 * copy from a processor snapshot.
 */
#include "CubeView.h"

#include "visuals/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
constexpr double cellHalfSize = 0.5;
constexpr double stickerHalfSize = 0.43;
constexpr double stickerScale = 1.03; // lifts the stickers off the body
constexpr double eyeDistance = 9.0;
constexpr double minVisibleNormalZ = 0.02;
constexpr float twistDragPixels = 12.0f;
constexpr double orbitDegreesPerPixel = 0.45;
constexpr double pitchLimit = 85.0;

constexpr int cornerOffsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

int faceAxisOf(const Sticker& s) noexcept
{
    return s.nx != 0 ? 0 : (s.ny != 0 ? 1 : 2);
}

int coordinate(const Sticker& s, int axis) noexcept
{
    return axis == 0 ? s.x : (axis == 1 ? s.y : s.z);
}

double highResSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

CubeView::CubeView(QuorvaneProcessor& p) : clock(highResSeconds), processor(p)
{
    makeDrips();
    // Cube and move count come from one snapshot, so they belong to the same moment.
    const auto snapshot = processor.readSnapshot();
    cube = snapshot.cube;
    moveCount = snapshot.moveCount;
    pendingTwists.clear();
    twisting = false;
    repaint();
}

CubeView::~CubeView() = default;

// ---- View math ----

double CubeView::twistAngle() const
{
    if (!twisting)
        return 0.0;
    // The clamp holds the angle at its end value once the duration has passed, so a late repaint
    // cannot turn the layer further.
    const double t = juce::jlimit(0.0, 1.0, (clock() - twistStart) / twistDuration);
    double eased = 0.0;
    if (quickTwist)
        eased = (3.0 - 2.0 * t) * t * t;
    else
    {
        const double u = t - 1.0;
        // At t = 0, u is -1 and the sum is 1 - 1.9 + 0.9 = 0; at t = 1 it is 1. The peak, near t =
        // 0.68, is about 1.03, so a quarter turn swings to roughly 92.7 degrees before it returns.
        eased = 1.0 + 1.9 * u * u * u + 0.9 * u * u; // overshoots slightly, then settles
    }
    return twist.dir * eased * juce::MathConstants<double>::halfPi;
}

// Turns by yaw about the y axis first, then by pitch about the resulting x axis. Larger z in the
// result is nearer to the viewer.
Vec3 CubeView::toView(Vec3 p) const noexcept
{
    const double theta = juce::degreesToRadians(yaw), phi = juce::degreesToRadians(pitch);
    const double x1 = p.x * std::cos(theta) + p.z * std::sin(theta);
    const double z1 = p.z * std::cos(theta) - p.x * std::sin(theta);
    const double y2 = p.y * std::cos(phi) - z1 * std::sin(phi);
    const double z2 = p.y * std::sin(phi) + z1 * std::cos(phi);
    return {x1, y2, z2};
}

CubeView::Projection CubeView::project(Vec3 p) const noexcept
{
    const Vec3 v = toView(p);
    const int w = getWidth(), h = getHeight();
    const double s = std::min(w, h) * 0.17;
    // Nearer points are enlarged: a view z of 1.5 gives 1 / (1 - 1.5 / 9) = 1.2. The view z has to
    // stay below eyeDistance, where the divisor reaches zero.
    const double f = 1.0 / (1.0 - v.z / eyeDistance);
    return {(float)(v.x * s * f + w / 2.0), (float)(h / 2.0 - v.y * s * f), v.z};
}

bool CubeView::inTwistingLayer(const Sticker& s) const noexcept
{
    return twisting && coordinate(s, twist.axis) == twist.layer;
}

void CubeView::buildFaces()
{
    faces.clear();
    const double angle = twistAngle();

    for (int i = 0; i < CubeState::numStickers; ++i)
    {
        const Sticker& s = cube.stickers[(size_t)i];
        const int faceAxis = faceAxisOf(s);
        const bool turning = inTwistingLayer(s);

        Vec3 normal{(double)s.nx, (double)s.ny, (double)s.nz};
        if (turning)
            rotateAboutAxis(angle, twist.axis, normal);
        // The normal is turned along with its layer before this test, so stickers appear and
        // vanish correctly in the middle of a twist.
        const Vec3 viewNormal = toView(normal);
        if (viewNormal.z <= minVisibleNormalZ)
            continue;

        StickerFace face;
        face.colour = s.colour;
        face.stickerIndex = i;
        face.light = (float)juce::jlimit(0.0, 1.0, 0.38 * viewNormal.y + 0.72 * viewNormal.z + 0.12);

        // The two axes that span the face, taken cyclically: a face on axis 1 gets u = 2 and v =
        // 0.
        const int u = (faceAxis + 1) % 3, v = (faceAxis + 2) % 3;
        const Vec3 centre{s.x + 0.5 * s.nx, s.y + 0.5 * s.ny, s.z + 0.5 * s.nz};

        auto quad =
            [&](double halfSize, std::array<juce::Point<float>, 4>& corners, juce::Path& path, double* depth)
        {
            for (int k = 0; k < 4; ++k)
            {
                Vec3 p = centre;
                p[u] += halfSize * cornerOffsets[k][0];
                p[v] += halfSize * cornerOffsets[k][1];
                p = {p.x * stickerScale, p.y * stickerScale, p.z * stickerScale};
                if (turning)
                    rotateAboutAxis(angle, twist.axis, p);
                const auto projected = project(p);
                corners[(size_t)k] = {projected.x, projected.y};
                if (depth != nullptr)
                    *depth += projected.z;
            }
            path.startNewSubPath(corners[0]);
            path.lineTo(corners[1]);
            path.lineTo(corners[2]);
            path.lineTo(corners[3]);
            path.closeSubPath();
        };

        quad(cellHalfSize, face.cellCorners, face.cellPath, &face.depth);
        quad(stickerHalfSize, face.stickerCorners, face.stickerPath, nullptr);
        face.edgeLength = face.cellCorners[0].getDistanceFrom(face.cellCorners[1]);
        faces.push_back(std::move(face));
    }

    // Farthest first, so that drawing in list order lets near faces cover far ones. mouseDown()
    // walks the list backwards to find the nearest face first.
    std::sort(faces.begin(), faces.end(),
              [](const StickerFace& a, const StickerFace& b) { return a.depth < b.depth; });
}

// ---- Drips ----

void CubeView::makeDrips()
{
    // The fixed seed gives the same drips each time. All four numbers are drawn before the
    // branches below, so a change to one kind of drip does not shift the random values of the
    // others.
    juce::Random random(4242);
    dripSet.drips.clear();
    for (int i = 0; i < 15; ++i)
    {
        const float r1 = random.nextFloat(), r2 = random.nextFloat(), r3 = random.nextFloat(),
                    r4 = random.nextFloat();
        Drip d;
        // The jitter is at most 0.02 either way, less than half the spacing of 1/15, so the drips
        // stay in left-to-right order.
        d.x = ((float)i + 0.5f) / 15.0f + (r1 - 0.5f) * 0.04f;
        if (i == 4 || i == 11)
        {
            d.width = r2 * 0.02f + 0.06f;
            d.restHeight = r3 * 0.6f + 2.4f;
        }
        else
        {
            d.width = r2 * 0.09f + 0.08f;
            d.restHeight = i % 4 == 1 ? r3 * 0.5f + 0.55f : r3 * 0.3f + 0.12f;
        }
        d.height = (r4 * 0.4f + 0.6f) * d.restHeight;
        dripSet.drips.push_back(d);
    }
}

// ---- Input ----

void CubeView::mouseDown(const juce::MouseEvent& e)
{
    downPosition = e.position;
    lastMouseX = e.position.x;
    pitchAtDown = pitch;
    yawAtDown = yaw;
    twistSent = false;
    hitSticker = -1;
    for (auto it = faces.rbegin(); it != faces.rend(); ++it)
        if (it->cellPath.contains(e.position, 1.0f))
        {
            hitSticker = it->stickerIndex;
            break;
        }
    orbiting = hitSticker < 0;
}

void CubeView::mouseDrag(const juce::MouseEvent& e)
{
    const float dx = e.position.x - downPosition.x, dy = e.position.y - downPosition.y;

    if (orbiting && currentThemeIndex == themeThrowed)
    {
        // Uses the step since the last event, not the whole drag, which is why lastMouseX is
        // updated after it. The limit of 3 is reached at a step of 150 pixels.
        const float nudge = juce::jlimit(-3.0f, 3.0f, -0.02f * (e.position.x - lastMouseX));
        for (auto& d : dripSet.drips)
            d.swayVelocity += nudge;
    }
    lastMouseX = e.position.x;

    if (orbiting)
    {
        // Angles are worked out from the press position, so rounding does not build up over a
        // drag; 100 pixels turn the view by 45 degrees.
        yaw = yawAtDown + orbitDegreesPerPixel * dx;
        pitch = juce::jlimit(-pitchLimit, pitchLimit, pitchAtDown + orbitDegreesPerPixel * dy);
        repaint();
        return;
    }

    if (twistSent || hitSticker < 0 || std::hypot(dx, dy) < twistDragPixels)
        return;
    // Set before the command goes out, so one press sends at most one twist however far the drag
    // goes on.
    twistSent = true;

    const Sticker& s = cube.stickers[(size_t)hitSticker];
    const int faceAxis = faceAxisOf(s);
    const Vec3 p{s.x + 0.5 * s.nx, s.y + 0.5 * s.ny, s.z + 0.5 * s.nz};

    int bestAxis = -1;
    double bestScore = 0.0;
    for (int a = 0; a < 3; ++a)
    {
        if (a == faceAxis)
            continue;
        // The direction in which p moves when the layer turns positively about axis a.
        const Vec3 tangent =
            a == 0 ? Vec3{0.0, -p.z, p.y} : (a == 1 ? Vec3{p.z, 0.0, -p.x} : Vec3{-p.y, p.x, 0.0});
        const Vec3 t = toView(tangent);
        // The drag's length along the tangent's direction on screen, with dy negated because
        // screen y grows downwards. Dividing by the tangent's length lets foreshortened directions
        // compete fairly, and the floor avoids dividing by zero when the tangent points straight
        // at the viewer. With no yaw or pitch, a drag of 20 pixels to the right on the centre of
        // the +z face scores 0 for axis 0 and 20 for axis 1, so axis 1 turns with dir 1.
        const double score = (dx * t.x - dy * t.y) / std::max(std::hypot(t.x, t.y), 1.0e-6);
        // The first candidate is taken even at a score of zero, so bestAxis is valid when
        // coordinate() reads it below.
        if (bestAxis < 0 || std::abs(score) > std::abs(bestScore))
        {
            bestAxis = a;
            bestScore = score;
        }
    }

    ProcessorCommand command;
    command.type = ProcessorCommand::twist;
    command.axis = bestAxis;
    command.layer = coordinate(s, bestAxis);
    command.dir = bestScore > 0.0 ? 1 : -1;
    command.arg1 = 0;
    command.arg2 = 0;
    processor.pushCommand(command);
}

void CubeView::mouseUp(const juce::MouseEvent&)
{
    orbiting = false;
    hitSticker = -1;
}

} // namespace quorvane

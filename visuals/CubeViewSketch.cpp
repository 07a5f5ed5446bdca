/*
 * Draws the cube as layered pencil work, with translucent ink gradients, grain, hatching and
 * jittered lines over paper colour. drawSketchCube lays down the shadow and ground line if the
 * requested part reaches their rows, then the wanted faces in their stored order, each painting
 * over the earlier ones; drawSketchFace sends a single face through the same routine. Random
 * generators are local to each call, so the sequence of draws is itself part of the picture. A
 * part may supply its own pencilFill to replace the grain.
 */
#include "CubeView.h"

#include "visuals/BoundedFill.h"
#include "visuals/SketchRandom.h"
#include "visuals/ThemeDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>

// The SKETCH cube: a pencil drawing on the editor's paper. Each sticker's strokes come from a generator
// seeded by its sticker index and every jitter is a fixed size or a share of the sticker's edge, so a sticker
// keeps its strokes while a twist or an orbit carries it along.
namespace quorvane
{

namespace
{
// Pencil darkness of each colour index; the theme's face colours are not used.
constexpr std::array<float, 6> toneTable = {0.02f, 0.42f, 0.30f, 0.12f, 0.56f, 0.22f};

juce::Colour ink(float alpha)
{
    // Callers pass sums and products that can pass 1, so the clamp belongs here.
    return sketchInkColour.withAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

void drawShadowAndGround(juce::Graphics& g, float w, float h, float s)
{
    const juce::Rectangle<float> ellipse{w / 2.0f - 2.3f * s, h / 2.0f + 2.19f * s, 5.4f * s, 0.52f * s};
    const auto centre = ellipse.getCentre();
    // The radius is 2.7 s, half the ellipse's width, so the ink runs out exactly at its left and
    // right ends.
    g.setGradientFill(juce::ColourGradient(sketchInkColour.withAlpha((juce::uint8)0x4c), centre.x, centre.y,
                                           ink(0.0f), ellipse.getX() + 5.4f * s, centre.y, true));
    juce::Path shadow;
    shadow.addEllipse(ellipse);
    fillPathInItsBounds(g, shadow);
    drawPencilTexture(g, shadow, 0.55f, 0.0f);

    SketchRandom random(0xC6EF3628u);
    const float cx = w / 2.0f + 0.4f * s, y0 = ellipse.getY(), eh = ellipse.getHeight();
    for (int i = 0; i < 26; ++i)
    {
        // Each draw has its own statement because C++ does not fix the order in which operands are
        // evaluated, and another order would give other scribbles.
        const float r1 = random.unit();
        const float y = y0 + (0.25f + 0.6f * r1) * eh;
        const float r2 = random.unit();
        // Scribbles are longest at r1 = 0.55 and shorten towards the ellipse's top and bottom: the
        // first factor is 1 there, but 0.34 at r1 = 0.
        const float half = (1.0f - 1.2f * std::abs(r1 - 0.55f)) * 2.7f * s * (0.6f + 0.4f * r2);
        const float r3 = random.unit();
        const float x = cx + (2.0f * r3 - 1.0f) * 0.3f * s;
        const float r4 = random.unit();
        const float r5 = random.unit();
        drawSketchLine(g, {x - half, y}, {x + half, y + (2.0f * r5 - 1.0f) * 1.5f}, 0.9f, 0.18f + 0.18f * r4,
                       400 + i, 1);
    }

    drawSketchLine(g, {0.04f * w, h / 2.0f + 2.59f * s}, {0.96f * w, h / 2.0f + 2.57f * s}, 1.1f, 0.45f, 99,
                   2);
}

void sketchFace(juce::Graphics& g, const StickerFace& face, const CubePicturePart& part)
{
    const auto pencil = [&](const juce::Path& area, float opacity, float angle)
    {
        if (part.pencilFill)
            part.pencilFill(g, area, opacity, angle);
        else
            drawPencilTexture(g, area, opacity, angle);
    };
    const float L = face.edgeLength;
    // The offsets added to this below stay under 2938, less than the step of 7919, so two stickers
    // never pass on the same line seed.
    const int seedBase = face.stickerIndex * 7919;
    // Light 0.6 gives shade 0.5, and light of 1.1 or more gives none.
    const float shade = std::clamp(1.1f - face.light, 0.0f, 1.0f);
    // The product wraps in unsigned arithmetic, and since the multiplier is odd, different indices
    // still get different seeds.
    SketchRandom random(1788458068u + 906844735u * (uint32_t)face.stickerIndex);
    const auto& cell = face.cellCorners;

    // 1. The cell body, dark and hatched.
    g.setColour(sketchPaperColour);
    // Paper goes under the translucent ink so that faces drawn earlier do not show through it.
    fillPathInItsBounds(g, face.cellPath);
    g.setGradientFill(
        juce::ColourGradient(ink(0.72f + 0.2f * shade), cell[0], ink(0.55f + 0.3f * shade), cell[2], false));
    fillPathInItsBounds(g, face.cellPath);
    pencil(face.cellPath, 0.7f, -20.0f);
    drawSketchPolygon(g, cell.data(), 7 + (int)std::floor(4.0f * shade), face.stickerIndex % 2, 1.1f, 0.35f,
                      seedBase + 1);

    // 2-4. The sticker's wobbly outline.
    std::array<juce::Point<float>, 4> c;
    for (size_t k = 0; k < 4; ++k)
    {
        const float ry = random.unit();
        const float rx = random.unit();
        c[k] = face.stickerCorners[k] +
               juce::Point<float>((2.0f * rx - 1.0f) * 0.05f * L, (2.0f * ry - 1.0f) * 0.05f * L);
    }
    // Used only for the corner radius further down, but drawn here: moving it would shift the
    // random values of the bulges.
    const float rr = random.unit();
    juce::Path outline;
    outline.startNewSubPath(c[0]);
    for (size_t k = 0; k < 4; ++k)
    {
        const float bulge = 0.03f + 0.03f * random.unit();
        const auto a = c[k], b = c[(k + 1) % 4];
        // The control point leaves the edge's middle at a right angle by 3 to 6% of its length.
        // The curve reaches half of that, 0.6 to 1.2 pixels on an edge of 40.
        const auto control = (a + b) / 2.0f + juce::Point<float>(-(b.y - a.y), b.x - a.x) * bulge;
        outline.quadraticTo(control, b);
    }
    outline.closeSubPath();
    const auto sketch = outline.createPathWithRoundedCorners((0.14f + 0.08f * rr) * L);

    // 5-11. Paper, tone, grain, hatching and rim, clipped to the sticker.
    g.setColour(sketchPaperColour);
    fillPathInItsBounds(g, sketch);
    g.saveState();
    // The clip lasts until restoreState and trims hatching that jitter pushes past the edge.
    reduceClipToPathInItsBounds(g, sketch);
    const int colour = std::clamp(face.colour, 0, 5);
    // Colour 1 at shade 0.5 gives 0.42 * 1.25 + 0.125 = 0.65.
    const float tone = std::clamp(toneTable[(size_t)colour] * 1.25f + 0.5f * shade * shade, 0.0f, 1.0f);
    // k0 is the corner where the pencil presses hardest. The mask turns a 4, from a draw of
    // exactly 1, into corner 0.
    const size_t k0 = (size_t)((int)std::floor(4.0f * random.unit()) & 3);
    const float pressure = 0.75f + 0.5f * random.unit();

    g.setGradientFill(juce::ColourGradient(ink(std::min((0.18f + 0.7f * tone) * pressure, 0.9f)), c[k0],
                                           ink(std::min(0.15f * tone * pressure, 0.6f)), c[(k0 + 2) % 4],
                                           false));
    fillPathInItsBounds(g, sketch);

    const float ra = random.unit();
    // Odd colours get angles from 10 to 40 degrees and even ones from -50 to -20, so their grain
    // runs differently.
    pencil(sketch, (tone + 0.12f) * pressure,
           (2.0f * ra - 1.0f) * 15.0f + 60.0f * (float)(colour % 2) - 35.0f);

    const bool flag = (int)std::floor(2.0f * random.unit()) != 0;
    // P travels from A to K while Q travels from B to D, so the hatching runs parallel to one pair
    // of sides or, with the other flag, to the other pair.
    const auto A = c[0], D = c[2], B = flag ? c[1] : c[3], K = flag ? c[3] : c[1];
    const int n = 6 + (int)std::floor(10.0f * (tone + 0.2f));
    for (int i = 0; i < n; ++i)
    {
        const float t = ((float)i + 0.5f) / (float)n + (2.0f * random.unit() - 1.0f) * 0.06f;
        const auto P = A + (K - A) * t, Q = B + (D - B) * t;
        const float s0 = 0.02f + 0.18f * random.unit();
        const float s1 = 0.98f - 0.22f * random.unit();
        const auto from = P + (Q - P) * s0, to = P + (Q - P) * s1;
        // Strokes are darkest at corner k0 and weaken up to 1.3 edge lengths away; the lower bound
        // of 1 prevents a division by zero on a vanishing face.
        const float near = std::clamp(
            1.0f - ((from + to) / 2.0f).getDistanceFrom(c[k0]) / std::max(1.3f * L, 1.0f), 0.0f, 1.0f);
        const float rt = random.unit();
        drawSketchLine(g, from, to, 0.7f + 0.6f * rt + 0.4f * tone,
                       (0.1f + 0.34f * tone) * pressure * (0.55f + 0.7f * near), seedBase + 60 + i, 1);
    }

    // Six short extra strokes start close to one side of the dark corner and run 12 to 37% of the
    // way inwards.
    const auto E1 = c[(k0 + 1) % 4] - c[k0], E3 = c[(k0 + 3) % 4] - c[k0];
    for (int i = 0; i < 6; ++i)
    {
        const float u = 0.08f + 0.84f * random.unit();
        const float e1 = 0.12f + 0.25f * random.unit();
        const float e0 = 0.03f + 0.05f * random.unit();
        const float w = (2.0f * random.unit() - 1.0f) * 0.05f;
        const auto from = c[k0] + E1 * u + E3 * e0;
        const auto to = from + E1 * w + E3 * e1;
        drawSketchLine(g, from, to, 0.9f + 0.5f * tone, (0.2f + 0.3f * tone) * pressure, seedBase + 40 + i,
                       1);
    }

    g.setColour(ink(0.12f + 0.14f * tone));
    // Half of this stroke falls outside the clip, so a band of 9 to 13% of the edge shows inside
    // the sticker.
    strokePathInItsBounds(g, sketch, juce::PathStrokeType((0.18f + 0.08f * random.unit()) * L));
    g.restoreState();

    // 12. A glint on well-lit light stickers, not clipped.
    if (face.light > 0.7f && tone < 0.35f)
    {
        // Colours with a table value of 0.30 or more never get here, since 0.30 * 1.25 is already
        // 0.375.
        const auto middle = (face.stickerCorners[0] + face.stickerCorners[2]) / 2.0f;
        const float gy = random.unit();
        const float gx = random.unit();
        const juce::Point<float> centre{middle.x + (2.0f * gx - 1.0f) * 0.12f * L,
                                        middle.y + (2.0f * gy - 1.0f) * 0.12f * L};
        const float rx = (0.22f + 0.1f * random.unit()) * L;
        const float ry = (0.16f + 0.1f * random.unit()) * L;
        const float turn = (2.0f * random.unit() - 1.0f) * 0.6f;
        const float alpha = std::clamp(0.16f + 0.1f * random.unit(), 0.0f, 1.0f);
        juce::Path glint;
        glint.addEllipse(centre.x - rx, centre.y - ry, 2.0f * rx, 2.0f * ry);
        glint.applyTransform(juce::AffineTransform::rotation(turn, centre.x, centre.y));
        g.setColour(juce::Colours::white.withAlpha(alpha));
        fillPathInItsBounds(g, glint);
    }

    // 13-15. Outline, dark edge and the heavy unmoved cell edges.
    const float ro = random.unit();
    for (size_t k = 0; k < 4; ++k)
        drawSketchLine(g, c[k], c[(k + 1) % 4], 1.3f + 0.5f * ro, 0.85f, seedBase + 5 + 977 * (int)k, 2);
    drawSketchLine(g, c[k0], c[(k0 + 1) % 4], 2.2f, 0.9f, seedBase + 7, 1);
    // The draw is taken whether or not the line appears, about three times in five, so rc below
    // gets the same value either way.
    if (random.unit() > 0.4f)
        drawSketchLine(g, c[(k0 + 3) % 4], c[k0], 1.8f, 0.7f, seedBase + 8, 1);
    const float rc = random.unit();
    // These use the cell's exact corners, without jitter, so that edges of adjoining cells meet.
    for (size_t k = 0; k < 4; ++k)
        drawSketchLine(g, cell[k], cell[(k + 1) % 4], 2.6f + 0.9f * rc, 1.0f, seedBase + 6 + 977 * (int)k, 2);
}
} // namespace

void CubeView::drawSketchFace(juce::Graphics& g, const StickerFace& face, const CubePicturePart& part)
{
    sketchFace(g, face, part);
}

void CubeView::drawSketchCube(juce::Graphics& g, const CubePicturePart& part)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const float s = std::min(w, h) * 0.17f;
    // The shadow, its scribbles and the ground line stay in this band of rows.
    const juce::Rectangle<float> ground{-1.0e6f, h / 2.0f + 2.19f * s - 10.0f, 2.0e6f, 0.56f * s + 20.0f};
    if (part.area.intersects(ground))
        drawShadowAndGround(g, w, h, s);
    for (const auto& face : faces)
        if (part.draws(face))
            sketchFace(g, face, part);
}

} // namespace quorvane

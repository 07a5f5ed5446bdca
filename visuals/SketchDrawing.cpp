/*
 * Draws wobbly pencil lines, arcs, ellipses and hatching by shifting exact geometry with seeded
 * random numbers, and builds two textures pixel by pixel. Each drawing call makes its own
 * generator from the caller's seed, so calls don't disturb one another and need no fixed order
 * among themselves. The quads are put together from drawSketchLine, and hatching is clipped to its
 * area so its lines may overshoot. The pencil tile is the one shared state: it is built on first
 * use, kept for later fills and released at exit. Callers can take a stable seed from
 * componentSeed.
 */
#include "BoundedFill.h"
#include "SketchRandom.h"
#include "ThemeDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Pencil strokes, hatching, the pencil grain tile and the paper picture of the SKETCH look. Every random
// detail is drawn from a SketchRandom in a fixed order, so equal arguments give equal pixels.
namespace quorvane
{

namespace
{
constexpr float degreesToRadians = 3.1415927f / 180.0f;

// Clamps the alpha, so callers may pass products and sums that run past 0 or 1.
juce::Colour ink(float alpha)
{
    return sketchInkColour.withAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

const juce::PathStrokeType softStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The one slot for the shared tile: pencilHatchTexture fills it and releasePencilTexture empties
// it.
juce::Image& pencilTile()
{
    static juce::Image tile;
    return tile;
}

void releasePencilTexture()
{
    pencilTile() = {};
}

juce::Image buildPencilTextureImage()
{
    juce::Image tile(juce::Image::ARGB, 256, 256, true, juce::SoftwareImageType());
    // One generator serves the strokes and then the grain, so adding, removing or reordering a
    // single draw changes everything after it in the tile.
    SketchRandom random(0xD497D3F2u);
    {
        // This context must be gone before the pixels are opened below, so that the strokes are
        // finished when they are read back.
        juce::Graphics g(tile);
        for (int stroke = 0; stroke < 2600; ++stroke)
        {
            const float x = 256.0f * random.unit();
            const float y = 256.0f * random.unit();
            // A draw of 0.5 gives a stroke 13 long, and a signed draw of 0 tilts it by -8 degrees.
            const float length = 16.0f * random.unit() + 5.0f;
            const float angle = (7.0f * random.signedUnit() - 8.0f) * degreesToRadians;
            g.setColour(ink(0.28f * random.unit() + 0.10f));
            const float hx = std::cos(angle) * length / 2.0f, hy = std::sin(angle) * length / 2.0f;
            // Nine copies: a stroke leaving one edge comes back in at the opposite one, so the tile repeats
            // without seams.
            for (const float ox : {-256.0f, 0.0f, 256.0f})
                for (const float oy : {-256.0f, 0.0f, 256.0f})
                {
                    // Drawn for all nine copies, even those that miss the tile. Skipping unseen
                    // copies to save time would shift the random sequence and change the texture.
                    const float width = 0.7f * random.unit() + 0.6f;
                    g.drawLine(x - hx + ox, y - hy + oy, x + hx + ox, y + hy + oy, width);
                }
        }
    }

    juce::Image::BitmapData pixels(tile, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const float a = pixels.getPixelColour(x, y).getFloatAlpha();
            const float u = random.unit();
            // Roughens the strokes and scatters specks with the same draw. Alpha 0.4 with u = 0.5
            // becomes 0.4 * 0.9 = 0.36; on a blank pixel u = 0.95 still leaves 0.12, a speck of
            // graphite on bare paper.
            const float grain = a * (0.7f * u + 0.55f) + (u > 0.93f ? 0.12f : 0.0f);
            pixels.setPixelColour(x, y, ink(grain));
        }
    return tile;
}
} // namespace

juce::Image makePencilHatchTexture()
{
    return buildPencilTextureImage();
}

// Each pass is a slightly bent curve whose ends miss the given points a little. The first carries
// the full strength, and later ones go over it thinner and fainter, like a line drawn twice by
// hand.
void drawSketchLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness,
                    float alpha, int seed, int passes)
{
    if (passes <= 0)
        return;
    const auto d = to - from;
    // The floor of 1 prevents a division by zero when both points are equal; direction and normal
    // are then zero and the stroke shrinks to a dot.
    const float length = std::max(std::hypot(d.x, d.y), 1.0f);
    const juce::Point<float> e{d.x / length, d.y / length}, n{-e.y, e.x};
    // Longer lines bend more, up to a limit: a length of 100 gives 1.2, and from about 183 on it
    // stays 2.2.
    const float jitter = std::min(length * 0.012f, 2.2f);

    auto random = SketchRandom::fromSeed(seed);
    for (int pass = 0; pass < passes; ++pass)
    {
        // One draw per statement fixes the order of the random numbers; as arguments of a single
        // call their order would be up to the compiler.
        const float t = 2.5f * random.signedUnit() + 1.5f;
        const float w = 2.5f * random.signedUnit() + 1.5f;
        const float c0 = 0.9f * random.signedUnit();
        const float c1 = 0.9f * random.signedUnit();
        const float k = jitter * random.signedUnit();
        // The ends shift along the line by t and w and across it by c0 and c1. A signed draw of 0
        // runs 1.5 pixels past the point, while one of -0.8 stops half a pixel short.
        const auto start = from - e * t + n * c0;
        const auto end = to + e * w + n * c1;
        // A quadratic curve passes halfway between its chord and its control point, so the middle
        // of the line moves by k / 2.
        const auto control = (start + end) / 2.0f + n * k;
        juce::Path path;
        path.startNewSubPath(start);
        path.quadraticTo(control, end);
        g.setColour(ink(pass == 0 ? alpha : 0.55f * alpha));
        strokePathInItsBounds(g, path, softStroke(pass == 0 ? thickness : 0.7f * thickness));
    }
}

void drawSketchQuad(juce::Graphics& g, const juce::Point<float> corners[4], float thickness, float alpha,
                    int seed)
{
    // The last edge wraps round to corner 0. The step in the seed gives the four edges different
    // wobbles; with equal seeds opposite edges would look alike.
    for (int i = 0; i < 4; ++i)
        drawSketchLine(g, corners[i], corners[(i + 1) % 4], thickness, alpha, seed + 977 * i, 2);
}

void drawSketchQuad(juce::Graphics& g, juce::Rectangle<float> area, float thickness, float alpha, int seed)
{
    const juce::Point<float> corners[4] = {area.getTopLeft(), area.getTopRight(), area.getBottomRight(),
                                           area.getBottomLeft()};
    drawSketchQuad(g, corners, thickness, alpha, seed);
}

void drawSketchArc(juce::Graphics& g, float centreX, float centreY, float radius, float startRadians,
                   float endRadians, float thickness, float alpha, int seed)
{
    auto random = SketchRandom::fromSeed(seed);
    for (int pass = 0; pass < 2; ++pass)
    {
        const float a = random.signedUnit();
        const float b = random.signedUnit();
        const float c = random.signedUnit();
        const float dy = random.signedUnit();
        const float dx = random.signedUnit();
        juce::Path path;
        // Adding a to one radius and taking it from the other makes the arc slightly oval, and the
        // end angles vary too, so the two passes drift apart.
        path.addCentredArc(centreX + dx, centreY + dy, radius + a, radius - a, 0.0f, startRadians + 0.04f * c,
                           endRadians + 0.06f * b, true);
        g.setColour(ink(pass == 0 ? alpha : 0.5f * alpha));
        strokePathInItsBounds(g, path, softStroke(pass == 0 ? thickness : 0.7f * thickness));
    }
}

void drawSketchEllipse(juce::Graphics& g, juce::Rectangle<float> area, float thickness, float alpha, int seed)
{
    const float cx = area.getX() + area.getWidth() / 2.0f, cy = area.getY() + area.getHeight() / 2.0f;
    auto random = SketchRandom::fromSeed(seed);
    for (int pass = 0; pass < 2; ++pass)
    {
        const float dx = 1.2f * random.signedUnit();
        const float dy = 1.2f * random.signedUnit();
        // The start angle is random, so the overlap of the ends falls at a different place in each
        // pass.
        const float a0 = 6.28f * random.unit();
        const float ax = random.signedUnit();
        const float ay = random.signedUnit();
        const float rotation = 0.05f * random.signedUnit();
        // A little more than once round, so the ends overlap like a quickly drawn circle.
        juce::Path path;
        path.addCentredArc(cx + dx, cy + dy, area.getWidth() / 2.0f + ax, area.getHeight() / 2.0f + ay,
                           rotation, a0, a0 + 6.28f + 0.35f, true);
        g.setColour(ink(pass == 0 ? alpha : 0.5f * alpha));
        strokePathInItsBounds(g, path, softStroke(pass == 0 ? thickness : 0.7f * thickness));
    }
}

void drawHatchFill(juce::Graphics& g, juce::Rectangle<float> area, float spacing, float angleDegrees,
                   float thickness, float alpha, int seed)
{
    // A spacing of zero or less would keep the loop below from ever reaching its end.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || spacing <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(area.toNearestIntEdges());

    const float angle = angleDegrees * degreesToRadians;
    const float c = std::cos(angle), s = std::sin(angle);
    const auto centre = area.getCentre();
    // Longer than the diagonal, so every line crosses the whole rectangle at any angle.
    const float half = (area.getWidth() + area.getHeight()) / 2.0f;
    auto random = SketchRandom::fromSeed(seed);
    // Steps across the hatching through the centre: an area of 40 by 20 has half = 30, so a
    // spacing of 6 gives 11 lines from -30 to 30. Those beyond the corners are clipped away.
    for (float t = -half; t <= half; t += spacing)
    {
        const float o = t + 0.2f * spacing * random.signedUnit();
        g.setColour(ink((0.7f + 0.3f * random.unit()) * alpha));
        // Moves from the centre by o at right angles to the lines; the line then runs half to
        // either side of this point. The jitter in o keeps the gaps uneven.
        const juce::Point<float> p{centre.x - o * s, centre.y + o * c};
        drawLineInItsBounds(g, {p.x - half * c, p.y - half * s, p.x + half * c, p.y + half * s}, thickness);
    }
}

// Hatches any four-cornered shape, slanted ones included, by joining matching points on two
// opposite edges, so the lines follow its perspective.
void drawSketchPolygon(juce::Graphics& g, const juce::Point<float> corners[4], int lineCount, int direction,
                       float thickness, float alpha, int seed)
{
    if (lineCount < 1)
        return;
    juce::Path outline;
    outline.startNewSubPath(corners[0]);
    for (int i = 1; i < 4; ++i)
        outline.lineTo(corners[i]);
    outline.closeSubPath();
    juce::Graphics::ScopedSaveState saved(g);
    reduceClipToPathInItsBounds(g, outline);

    const bool alongFirst = direction == 0;
    // With direction 0 the lines run from edge 0-3 to edge 1-2, along the first edge; otherwise
    // they run from edge 0-1 to edge 3-2. The corners must therefore be given in order round the
    // shape.
    const auto a0 = corners[0], a1 = alongFirst ? corners[3] : corners[1];
    const auto b0 = alongFirst ? corners[1] : corners[3], b1 = corners[2];
    const auto slantVector = (alongFirst ? corners[3] : corners[1]) - corners[0];
    const juce::PathStrokeType hard(thickness);

    auto random = SketchRandom::fromSeed(seed);
    for (int i = 0; i < lineCount; ++i)
    {
        // Puts a line in the middle of its share, give or take a quarter: 4 lines with draws of 0
        // lie at 0.125, 0.375, 0.625 and 0.875.
        const float f = (0.25f * random.signedUnit() + (float)i + 0.5f) / (float)lineCount;
        const auto a = a0 + (a1 - a0) * f, b = b0 + (b1 - b0) * f;
        const float slant = 0.03f * random.signedUnit() + 0.06f;
        juce::Path line;
        // The ends move in opposite directions across the hatching, which tilts the line; whatever
        // leaves the shape is cut off by the clip.
        line.startNewSubPath(a - slantVector * slant);
        line.lineTo(b + slantVector * slant);
        g.setColour(ink((0.75f + 0.25f * random.unit()) * alpha));
        strokePathInItsBounds(g, line, hard);
    }
}

// The static initialiser runs once, even with several threads, and later calls just return the
// kept tile. The reference points at the shared slot, so it holds an empty image once the exit
// handler has run.
const juce::Image& pencilHatchTexture()
{
    static const bool built = []
    {
        pencilTile() = makePencilHatchTexture();
        // Registered after the slot was constructed, so at exit the handler runs before the slot's
        // destructor.
        return std::atexit(releasePencilTexture) == 0;
    }();
    juce::ignoreUnused(built);
    return pencilTile();
}

void drawPencilTexture(juce::Graphics& g, const juce::Path& area, float opacity, float angleDegrees)
{
    if (opacity <= 0.005f)
        return;
    juce::Graphics::ScopedSaveState saved(g);
    // Anchored to the context's origin, not to the path, so neighbouring areas continue one another's grain.
    g.setFillType(juce::FillType(pencilHatchTexture(),
                                 juce::AffineTransform::rotation(angleDegrees * degreesToRadians)));
    // Must follow setFillType, which replaces the whole fill along with its opacity.
    g.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    fillPathInItsBounds(g, area);
}

juce::Image makePaperTexture()
{
    // The noise grid has a point every 16 pixels plus one more for the right and lower neighbours:
    // x = 1079 falls in column 67 and reads 68, y = 859 falls in row 53 and reads 54. A larger
    // picture needs more columns and rows.
    constexpr int width = 1080, height = 860, columns = 69, rows = 55;
    juce::Image paper(juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Image::BitmapData pixels(paper, juce::Image::BitmapData::writeOnly);

    SketchRandom random(1063436834u);
    std::vector<float> noise((size_t)(columns * rows));
    // The grid is filled before the first grain is drawn, because both come from the same
    // generator.
    for (auto& n : noise)
        n = random.signedUnit();

    for (int y = 0; y < height; ++y)
    {
        const float gy = (float)y / 16.0f;
        const int iy = (int)std::floor(gy);
        const float fy = gy - (float)iy;
        // Darkens towards the edges: zero in the middle row and 0.7 at the top. The x part below
        // adds up to 0.5.
        const float vy = 0.7f * juce::square(2.0f * (float)y / (float)height - 1.0f);
        for (int x = 0; x < width; ++x)
        {
            const float grain = 5.0f * random.signedUnit();
            const float gx = (float)x / 16.0f;
            const int ix = (int)std::floor(gx);
            const float fx = gx - (float)ix;
            const size_t tl = (size_t)(iy * columns + ix);
            // The neighbours reach at most column 68 of row 54, the table's last entry.
            const size_t tr = tl + 1, bl = tl + (size_t)columns, br = bl + 1;
            // Blends the four surrounding grid points by distance, with weights that add up to 1,
            // so the blotches pass smoothly from cell to cell.
            const float value = noise[tl] * (1.0f - fx) * (1.0f - fy) + noise[tr] * fx * (1.0f - fy) +
                                noise[bl] * (1.0f - fx) * fy + noise[br] * fx * fy;
            const float vx = 0.5f * juce::square(2.0f * (float)x / (float)width - 1.0f);
            // With zero noise the centre gets 242 and the top left corner 242 - 10 * 1.2 = 230.
            // Green and blue are set a little lower, which gives the warm paper tone.
            const float v = grain + 4.0f * value + 242.0f - 10.0f * (vx + vy);
            // Clamped before the narrowing cast, which would otherwise wrap a value above 255
            // round to nearly black.
            const auto channel = [](float c) { return (juce::uint8)(int)std::clamp(c, 0.0f, 255.0f); };
            pixels.setPixelColour(x, y, juce::Colour(channel(v), channel(v - 1.5f), channel(v - 5.0f)));
        }
    }
    return paper;
}

// Mixes name, salt, position and width into a seed, so a control keeps its strokes until one of
// these changes; the height has no part in it. The arithmetic is unsigned because it is meant to
// wrap, which signed integers may not do.
int componentSeed(const juce::Component& c, int salt)
{
    const auto bounds = c.getBoundsInParent();
    const auto h = (uint32_t)c.getName().hashCode();
    const uint32_t mixed = h ^ (uint32_t)salt ^ ((uint32_t)bounds.getX() * 73856093u) ^
                           ((uint32_t)bounds.getY() * 19349663u) ^ ((uint32_t)bounds.getWidth() * 83492791u);
    return (int)mixed;
}

} // namespace quorvane

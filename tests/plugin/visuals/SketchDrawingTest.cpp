/*
 * Draws the sketch helpers into small software images and judges them by their pixels. The random
 * generator is pinned to fixed numbers first, since repeatable strokes need repeatable draws.
 * Strokes are held in tables of a name and a function, so one loop can run them all and name the
 * one that fails. The remaining tests cover the pencil tile, the paper and the seed taken from a
 * component. Some pictures are also passed to saveArtefact, but no expectation here depends on
 * that.
 */
#include "CubeViewFixture.h"
#include "PixelChecks.h"
#include "visuals/SketchRandom.h"
#include "visuals/ThemeDrawing.h"

#include <functional>

namespace quorvane
{
namespace
{

using test::blank;
using test::drawn;
using test::identicalPixels;

// A seed and a state are different things: fromSeed(0) starts at state 0x9E3779B9, while the
// constructor takes the state itself, so 0xD497D3F2 reads back unchanged.
TEST(SketchRandom, SeedsAndFirstDrawsFollowTheTable)
{
    const struct
    {
        SketchRandom random;
        uint32_t state, first, second, third;
    } cases[] = {
        {SketchRandom::fromSeed(0), 0x9E3779B9u, 0x510C4619u, 0xE02E553Eu, 0x7BB98F3Au},
        {SketchRandom(0xD497D3F2u), 0xD497D3F2u, 0xF3D91446u, 0xFB66212Eu, 0xD73C2F6Fu}, // pencil tile
        {SketchRandom(0x3F62C222u), 0x3F62C222u, 0x83F08791u, 0xF35F2C10u, 0xCD79C8BEu}, // paper
    };
    // Each case is copied because next() advances the generator, which the const table does not
    // allow.
    for (auto c : cases)
    {
        // The state has to be read before the first draw changes it.
        EXPECT_EQ(c.random.currentState(), c.state);
        EXPECT_EQ(c.random.next(), c.first);
        EXPECT_EQ(c.random.next(), c.second);
        EXPECT_EQ(c.random.next(), c.third);
    }
    EXPECT_EQ(SketchRandom::fromSeed(1).currentState(), 0x3C6EF36Au);
}

using Stroke = std::function<void(juce::Graphics&, int seed)>;

struct StrokeCase
{
    const char* name;
    Stroke draw;
};

// The corners run clockwise on screen from the upper left. No two sides have the same slope, so
// the shape is not a plain rectangle, and it fits the 120 by 120 images.
const juce::Point<float> quadCorners[4] = {{20, 25}, {100, 18}, {105, 95}, {15, 100}};

const StrokeCase strokes[] = {
    {"line",
     [](juce::Graphics& g, int s) {
         drawSketchLine(g, {10, 20}, {110, 90}, 1.5f, 0.9f, s, 2);
     }},
    {"quad", [](juce::Graphics& g, int s) { drawSketchQuad(g, quadCorners, 1.4f, 0.85f, s); }},
    {"quad rectangle",
     [](juce::Graphics& g, int s) {
         drawSketchQuad(g, {12, 14, 90, 80}, 1.4f, 0.85f, s);
     }},
    {"arc", [](juce::Graphics& g, int s) { drawSketchArc(g, 60, 60, 40, -2.4f, 2.4f, 3.0f, 0.85f, s); }},
    {"ellipse",
     [](juce::Graphics& g, int s) {
         drawSketchEllipse(g, {15, 25, 90, 70}, 1.5f, 0.9f, s);
     }},
    {"hatch",
     [](juce::Graphics& g, int s) {
         drawHatchFill(g, {10, 10, 100, 60}, 3.2f, 35.0f, 1.0f, 0.55f, s);
     }},
    {"polygon", [](juce::Graphics& g, int s) { drawSketchPolygon(g, quadCorners, 9, 1, 1.1f, 0.35f, s); }},
};

// The strokes repeat exactly from repaint to repaint, and the seed alone moves them.
TEST(SketchDrawing, SameArgumentsSamePixelsAnotherSeedOtherPixels)
{
    for (const auto& c : strokes)
    {
        const auto first = drawn(120, 120, [&](juce::Graphics& g) { c.draw(g, 17); });
        const auto again = drawn(120, 120, [&](juce::Graphics& g) { c.draw(g, 17); });
        // Only the seed differs from the first drawing, so a difference in pixels can come from
        // nothing else.
        const auto other = drawn(120, 120, [&](juce::Graphics& g) { c.draw(g, 18); });
        // Without this check a stroke that drew nothing would pass the comparison below, as two
        // empty images are identical.
        EXPECT_FALSE(blank(first)) << c.name;
        EXPECT_TRUE(identicalPixels(first, again)) << c.name;
        EXPECT_FALSE(identicalPixels(first, other)) << c.name;
        // Spaces become hyphens in the file name: "quad rectangle" is saved as
        // sketch-quad-rectangle.png.
        test::saveArtefact(first, juce::String("sketch-") + juce::String(c.name).replace(" ", "-") + ".png");
    }
}

// Degenerate calls draw nothing and hand the context back as they found it: the red fill after them covers
// the whole image.
TEST(SketchDrawing, DegenerateCallsDrawNothingAndLeaveTheClipAlone)
{
    // The pencil case captures this path by reference, so it has to outlive the table.
    juce::Path path;
    path.addRectangle(10, 10, 50, 50);
    // Each case spoils one thing, such as the passes, a side, the spacing or the opacity, and
    // keeps the rest drawable, so a blank image can be put down to that one argument. The seed
    // passed in is ignored.
    const StrokeCase cases[] = {
        {"line, no pass",
         [](juce::Graphics& g, int) {
             drawSketchLine(g, {1, 1}, {50, 50}, 2, 1, 3, 0);
         }},
        {"line, negative passes",
         [](juce::Graphics& g, int) {
             drawSketchLine(g, {1, 1}, {50, 50}, 2, 1, 3, -2);
         }},
        {"hatch, no width",
         [](juce::Graphics& g, int) {
             drawHatchFill(g, {5, 5, 0, 40}, 3, 35, 1, 1, 3);
         }},
        {"hatch, no height",
         [](juce::Graphics& g, int) {
             drawHatchFill(g, {5, 5, 40, 0}, 3, 35, 1, 1, 3);
         }},
        {"hatch, no spacing",
         [](juce::Graphics& g, int) {
             drawHatchFill(g, {5, 5, 40, 40}, 0, 35, 1, 1, 3);
         }},
        {"hatch, negative spacing",
         [](juce::Graphics& g, int) {
             drawHatchFill(g, {5, 5, 40, 40}, -2, 35, 1, 1, 3);
         }},
        {"polygon, no lines",
         [](juce::Graphics& g, int) { drawSketchPolygon(g, quadCorners, 0, 0, 1.1f, 0.35f, 3); }},
        {"pencil, faint", [&](juce::Graphics& g, int) { drawPencilTexture(g, path, 0.005f, 0); }},
    };
    for (const auto& c : cases)
    {
        const auto nothing = drawn(64, 64, [&](juce::Graphics& g) { c.draw(g, 0); });
        EXPECT_TRUE(blank(nothing)) << c.name;
        const auto filled = drawn(64, 64,
                                  [&](juce::Graphics& g)
                                  {
                                      // Red is chosen before the call, so the fill afterwards
                                      // shows that the colour survived as well as the clip.
                                      g.setColour(juce::Colours::red);
                                      c.draw(g, 0);
                                      g.fillAll();
                                  });
        // The two opposite corners lie outside the areas given to the hatch and pencil cases, so a
        // clip left behind by one of them would keep red from reaching them.
        EXPECT_EQ(filled.getPixelAt(0, 0), juce::Colours::red) << c.name;
        EXPECT_EQ(filled.getPixelAt(63, 63), juce::Colours::red) << c.name;
    }

    // The helpers that clip restore the context after drawing too.
    const auto after = drawn(64, 64,
                             [&](juce::Graphics& g)
                             {
                                 drawHatchFill(g, {20, 20, 10, 10}, 3, 35, 1, 1, 3);
                                 drawSketchPolygon(g, quadCorners, 4, 0, 1, 1, 3);
                                 drawPencilTexture(g, path, 0.8f, -20);
                                 // Unlike above, the colour is set after the helpers, because
                                 // these calls do draw; only the clip is being checked.
                                 g.setColour(juce::Colours::red);
                                 g.fillRect(0, 0, 4, 4);
                                 // This patch starts where the path ends, at 60, and lies outside
                                 // the hatch rectangle too, so a clip left over from either would
                                 // hide it.
                                 g.fillRect(60, 60, 4, 4);
                             });
    EXPECT_EQ(after.getPixelAt(1, 1), juce::Colours::red);
    EXPECT_EQ(after.getPixelAt(62, 62), juce::Colours::red);
}

// All three drawings share the corners, line count and seed, so the direction is the only thing
// that can change the pixels.
TEST(SketchDrawing, PolygonDirectionsOtherThanZeroHatchAlike)
{
    const auto one =
        drawn(120, 120, [](juce::Graphics& g) { drawSketchPolygon(g, quadCorners, 7, 1, 1, 1, 9); });
    const auto minusOne =
        drawn(120, 120, [](juce::Graphics& g) { drawSketchPolygon(g, quadCorners, 7, -1, 1, 1, 9); });
    const auto zero =
        drawn(120, 120, [](juce::Graphics& g) { drawSketchPolygon(g, quadCorners, 7, 0, 1, 1, 9); });
    EXPECT_TRUE(identicalPixels(one, minusOne));
    EXPECT_FALSE(identicalPixels(one, zero));
}

TEST(SketchDrawing, PencilTileIsBuiltOnceAndAllInk)
{
    const auto& tile = pencilHatchTexture();
    // Equal addresses show that both calls return one shared image rather than equal copies.
    EXPECT_EQ(&tile, &pencilHatchTexture());
    ASSERT_EQ(tile.getWidth(), 256);
    ASSERT_EQ(tile.getHeight(), 256);
    EXPECT_EQ(tile.getFormat(), juce::Image::ARGB);
    EXPECT_TRUE(tile.getPixelData() == pencilHatchTexture().getPixelData());

    int visible = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto p = tile.getPixelAt(x, y);
            // At alpha 40, one stored level stands for about 6 levels of colour, so rounding can
            // shift a channel by about 3, which is the tolerance below. At alpha 10 the shift
            // could be about 13.
            if (p.getAlpha() < 40) // premultiplied storage blurs the colour of the faintest pixels
                continue;
            ++visible;
            // Alpha is set to full so that only the colour channels are compared with the ink.
            EXPECT_TRUE(test::near(p.withAlpha((juce::uint8)255), sketchInkColour, 3)) << x << "," << y;
        }
    // More than 16384 of the 65536 pixels must be visible, so the colour check cannot pass merely
    // because nearly every pixel was skipped.
    EXPECT_GT(visible, 256 * 256 / 4);
    test::saveArtefact(tile, "pencil-tile.png");
}

TEST(SketchDrawing, PencilTextureFillsOnlyThePathAtItsOpacity)
{
    juce::Path square;
    square.addRectangle(20, 20, 60, 60);
    // The last argument is the same in all three drawings, so they differ only in opacity.
    const auto faint = drawn(100, 100, [&](juce::Graphics& g) { drawPencilTexture(g, square, 0.3f, 30); });
    const auto full = drawn(100, 100, [&](juce::Graphics& g) { drawPencilTexture(g, square, 3.0f, 30); });
    const auto one = drawn(100, 100, [&](juce::Graphics& g) { drawPencilTexture(g, square, 1.0f, 30); });
    EXPECT_TRUE(identicalPixels(full, one)); // opacity above 1 is full opacity
    long faintSum = 0, fullSum = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            // The square's edges fall on whole pixels, so columns and rows 20 to 79 are inside and
            // no edge pixel is partly covered.
            const bool inside = x >= 20 && x < 80 && y >= 20 && y < 80;
            if (!inside)
            {
                EXPECT_EQ(full.getPixelAt(x, y).getAlpha(), 0);
            }
            faintSum += faint.getPixelAt(x, y).getAlpha();
            fullSum += full.getPixelAt(x, y).getAlpha();
        }
    // A sum of zero would mean that nothing was drawn, and the ratio below would say nothing.
    EXPECT_GT(fullSum, 0);
    // Sums are compared because rounding to whole alpha levels is coarse in a single faint pixel
    // but evens out over 3600; the ratio may lie between 0.27 and 0.33.
    EXPECT_NEAR((double)faintSum / (double)fullSum, 0.3, 0.03);
}

TEST(SketchDrawing, PaperIsWarmOffWhiteDarkerAtTheEdges)
{
    const auto paper = makePaperTexture();
    // The size is asserted first, since the pixels sampled below are chosen for it: (540, 430) is
    // the middle of 1080 by 860.
    ASSERT_EQ(paper.getWidth(), 1080);
    ASSERT_EQ(paper.getHeight(), 860);
    EXPECT_EQ(paper.getFormat(), juce::Image::RGB);
    // The corner is 7 levels darker than the middle in every channel, and blue is the lowest
    // channel in both, which gives the warm tone.
    const struct
    {
        int x, y;
        juce::uint8 r, g, b;
    } pixels[] = {{0, 0, 232, 231, 227}, {540, 430, 239, 238, 234}};
    for (auto p : pixels)
        EXPECT_EQ(paper.getPixelAt(p.x, p.y), juce::Colour(p.r, p.g, p.b)) << p.x << "," << p.y;
    // The texture is made a second time to show that its grain repeats exactly.
    EXPECT_TRUE(identicalPixels(paper, makePaperTexture()));
    test::saveArtefact(paper, "paper.png");
}

TEST(SketchDrawing, ComponentSeedFollowsNameAndBoundsButNotHeight)
{
    // The parent is declared first so that it is destroyed last, after both children have left it.
    juce::Component parent, a, b;
    parent.setSize(400, 400);
    parent.addChildComponent(a);
    parent.addChildComponent(b);
    a.setName("PLAY");
    b.setName("PLAY");
    a.setBounds(10, 20, 100, 30);
    b.setBounds(10, 20, 100, 70);
    // Expecting a fixed number, not just equal seeds for a and b, also reveals a change in how
    // name and bounds are mixed.
    EXPECT_EQ(componentSeed(a, 0), -896079994);
    EXPECT_EQ(componentSeed(b, 0), -896079994);
    EXPECT_NE(componentSeed(a, 1), componentSeed(a, 0));
    // The height still differs from a's, but that was just shown not to matter, so the new x
    // accounts for the new seed.
    b.setBounds(11, 20, 100, 70);
    EXPECT_NE(componentSeed(b, 0), componentSeed(a, 0));
    // Going back to a's exact bounds leaves the name as the only difference.
    b.setBounds(10, 20, 100, 30);
    b.setName("STOP");
    EXPECT_NE(componentSeed(b, 0), componentSeed(a, 0));
}

} // namespace
} // namespace quorvane

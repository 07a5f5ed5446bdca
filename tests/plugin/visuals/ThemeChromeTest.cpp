/*
 * Draws the decorations of the RETRO, ARCADE, VECTOR, SLATE and SESSION themes into small images
 * and reads single pixels back. Each test hands a painting lambda to drawn and compares the result
 * with literal colours or with palette colours. Palette colours belong to the theme in force, so
 * applyThemePalette has to run before both the painting and the reading of the expected colour.
 * The DAW painters share one table of cases, each painted on its own image and compared within its
 * own tolerance.
 */
#include "CubeViewFixture.h"
#include "PixelChecks.h"
#include "platform/ui/FontOptions.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"

namespace quorvane
{
namespace
{

using test::drawn;
using test::near;

TEST(RetroDrawing, StripesFillFiveColumnsLeftToRight)
{
    // The image is 10 pixels wider than the stripe area. 100 pixels make five columns of 20, and
    // from x 100 on nothing may be painted, which the read at 101 checks.
    const auto image = drawn(110, 10, [](juce::Graphics& g) { drawRetroStripes(g, {0, 0, 100, 10}); });
    const struct
    {
        int from, to;
        juce::uint32 colour;
    } columns[] = {{0, 19, 0xffc41e3a},
                   {20, 39, 0xffff5800},
                   {40, 59, 0xffffd500},
                   {60, 79, 0xff009e60},
                   {80, 99, 0xff0051ba}};
    for (auto c : columns)
        for (int x = c.from; x <= c.to; ++x)
            EXPECT_EQ(image.getPixelAt(x, 5).getARGB(), c.colour) << x;
    EXPECT_EQ(image.getPixelAt(101, 5).getAlpha(), 0);
}

TEST(RetroDrawing, LogoReturnsItsWidthWithRoomForDiamondAndShadow)
{
    const auto font = themeTypefaceFont(typefaceShrikhand, 42.0f, 0.0f);
    // Measured with the face, height and zero kerning that the logo is expected to use, so that
    // the difference to the returned width is just the room beside the word.
    const float textWidth = stringWidth(font, "Quorvane");
    float returned = 0.0f;
    const auto image =
        drawn(360, 100, [&](juce::Graphics& g) { returned = drawRetroLogo(g, 10, 60, 42, 0); });
    // At height 42 that room is 25.83 pixels, whatever the text itself measures.
    EXPECT_NEAR(returned, textWidth + 25.83f, 0.01f);
    float tilted = 0.0f;
    drawn(360, 100, [&](juce::Graphics& g) { tilted = drawRetroLogo(g, 10, 60, 42, -4); });
    // A tilt of -4 must leave the returned width as it was, so a caller can place things beside
    // the logo without knowing its tilt.
    EXPECT_FLOAT_EQ(tilted, returned);
    test::saveArtefact(image, "retro-logo.png");

    // Yellow letters over the extrusion, the red diamond right of the word.
    int yellow = 0, red = 0, green = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 360; ++x)
        {
            // Only exact colours count, so blended edge pixels drop out and the limits below are
            // set well under the full areas. Red counts only to the right of the word, which
            // starts at x 10, since that is where the diamond belongs.
            const auto p = image.getPixelAt(x, y).getARGB();
            yellow += p == 0xffffd500 ? 1 : 0;
            green += p == 0xff009e60 ? 1 : 0;
            red += p == 0xffe3264f && x > 10 + (int)textWidth ? 1 : 0;
        }
    EXPECT_GT(yellow, 500);
    EXPECT_GT(green, 20);
    EXPECT_GT(red, 20);
}

// The fringes are drawn at 0.45 of the opacity: where only one of them covers a pixel fully, its alpha byte
// is 115 (over a transparent image).
TEST(RetroDrawing, ArcadeTextFringesAtFortyFivePercent)
{
    const auto image =
        drawn(200, 40,
              [](juce::Graphics& g) {
                  drawArcadeText(g, "IIII", {10, 0, 180, 40}, juce::Justification::centredLeft, 30, 1.0f);
              });
    int redMax = 0, blueMax = 0, whiteMax = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto p = image.getPixelAt(x, y);
            // Colour and opacity are judged apart: the pixel is made opaque to compare its hue,
            // while its real alpha goes into the maximum. Edge pixels have a lower alpha than
            // fully covered ones, so the maximum finds a pixel that one layer covers completely.
            const auto opaque = p.withAlpha((juce::uint8)255);
            if (near(opaque, juce::Colour(0xffff3050), 4))
                redMax = std::max(redMax, (int)p.getAlpha());
            if (near(opaque, juce::Colour(0xff30a0ff), 4))
                blueMax = std::max(blueMax, (int)p.getAlpha());
            if (opaque == juce::Colours::white)
                whiteMax = std::max(whiteMax, (int)p.getAlpha());
        }
    EXPECT_NEAR(redMax, 115, 1);
    EXPECT_NEAR(blueMax, 115, 1);
    // The letters themselves are drawn at the full opacity, here 1.0, so only the fringes are
    // weakened.
    EXPECT_EQ(whiteMax, 255);
    // The opacity applies to letters and fringes alike: at 0 not a single pixel may be marked.
    const auto invisible =
        drawn(200, 40,
              [](juce::Graphics& g) {
                  drawArcadeText(g, "IIII", {10, 0, 180, 40}, juce::Justification::centredLeft, 30, 0.0f);
              });
    EXPECT_TRUE(test::blank(invisible));
}

TEST(RetroDrawing, DiamondPathRunsTopRightBottomLeft)
{
    const auto d = diamondPath(10, 20, 5);
    // The third argument is the distance from the centre to a corner: centre 10, 20 and 5 give x
    // from 5 to 15 and y from 15 to 25.
    EXPECT_EQ(d.getBounds(), juce::Rectangle<float>(5, 15, 10, 10));
    EXPECT_TRUE(d.contains(10, 20));
    // This point is inside the bounds but 4 away from the centre in both directions. 4 + 4 is more
    // than 5, so it lies outside the slanted edge, and a plain square would fail here.
    EXPECT_FALSE(d.contains(6, 16));
    // Size 0 is allowed and gives an empty path.
    EXPECT_TRUE(diamondPath(3, 4, 0).getBounds().isEmpty());
}

// Over a transparent image: the fill alone inside, the outline over the fill at the edge.
TEST(GlowBox, FillAndOutlineAlphasOffAndOn)
{
    applyThemePalette(themeVector);
    const struct
    {
        bool on;
        int fill, outline;
    } cases[] = {{false, 0x12, 0x4c}, {true, 0x33, 0xd9}};
    for (auto c : cases)
    {
        const auto image = drawn(60, 40, [&](juce::Graphics& g) { drawGlowBox(g, {0, 0, 60, 40}, 6, c.on); });
        const auto inside = image.getPixelAt(30, 20);
        EXPECT_EQ(inside.getAlpha(), c.fill) << c.on;
        // At an alpha of 18 a premultiplied channel has only 19 possible values, so the colour
        // read back is coarse. The tolerance of 12 absorbs that.
        EXPECT_TRUE(near(inside.withAlpha((juce::uint8)255), themeColour(0), 12)) << c.on;
        // The usual "over" blend of two alphas. Off: 76 + 18 * (1 - 76 / 255) gives 76 + 13 = 89.
        // On: 217 + 51 * (1 - 217 / 255) gives 217 + 8 = 225.
        const int over = c.outline + juce::roundToInt(c.fill * (1.0 - c.outline / 255.0));
        EXPECT_NEAR(image.getPixelAt(0, 20).getAlpha(), over, 2) << c.on;
    }
}

// One row of the painter table: under the given theme, draw must leave the expected colour at x,
// y, with at most the given tolerance.
struct ChromePixel
{
    const char* what;
    int theme;
    // Returns the width a badge reports, or 0 for painters that report none. The loop below takes
    // anything other than 0 as a width to check.
    std::function<float(juce::Graphics&)> draw;
    int x, y;
    // A function and not a colour, because the table is built before any of its themes is applied.
    // It is called after applyThemePalette, so uiColour and themeColour then answer for the right
    // theme.
    std::function<juce::Colour()> expected;
    int tolerance;
};

TEST(DawChrome, SlateAndSessionPaintersAtNamedPixels)
{
    const auto onColour = juce::Colour(0xff8fe04a);
    const ChromePixel cases[] = {
        // Boxes.
        {"session raised fill", themeSession,
         [](juce::Graphics& g)
         {
             drawDawBox(g, {0, 0, 80, 40}, true);
             return 0.0f;
         },
         40, 20, [] { return uiColour(1); }, 0},
        {"session well fill", themeSession,
         [](juce::Graphics& g)
         {
             drawDawBox(g, {0, 0, 80, 40}, false);
             return 0.0f;
         },
         40, 20, [] { return uiColour(5); }, 0},
        {"session well outline", themeSession,
         [](juce::Graphics& g)
         {
             // The outline is partly transparent and lies over the well's own fill, so the
             // expected colour is the blend of both and not uiColour(2) itself.
             drawDawBox(g, {0, 0, 80, 40}, false);
             return 0.0f;
         },
         0, 20, [] { return uiColour(5).overlaidWith(uiColour(2).withAlpha(0.9f)); }, 1},
        {"slate raised top", themeSlate,
         [](juce::Graphics& g)
         {
             // The raised SLATE box shades from a lighter top to a darker bottom. This case and
             // the next read 2 pixels inside each end, where the shade has already moved a little,
             // hence the tolerance of 6.
             drawDawBox(g, {0, 0, 80, 40}, true);
             return 0.0f;
         },
         40, 2, [] { return uiColour(1).brighter(0.07f); }, 6},
        {"slate raised bottom", themeSlate,
         [](juce::Graphics& g)
         {
             drawDawBox(g, {0, 0, 80, 40}, true);
             return 0.0f;
         },
         40, 38, [] { return uiColour(1).darker(0.06f); }, 6},
        {"slate well", themeSlate,
         [](juce::Graphics& g)
         {
             drawDawBox(g, {0, 0, 80, 40}, false);
             return 0.0f;
         },
         40, 20, [] { return uiColour(5); }, 0},
        {"slate well shadow", themeSlate,
         [](juce::Graphics& g)
         {
             // The top row of a well carries a shadow, black at alpha 0x73 (115 of 255, about
             // 0.45), over the same fill that the case above reads in the middle.
             drawDawBox(g, {0, 0, 80, 40}, false);
             return 0.0f;
         },
         40, 0, [] { return uiColour(5).overlaidWith(juce::Colour(0x73000000)); }, 1},
        // Button faces.
        {"session face on, down", themeSession,
         [=](juce::Graphics& g)
         {
             // The flags after the area are on, hovered and down, and the last argument asks for a
             // lamp. Holding an on button down darkens its face by 0.12.
             drawDawButtonFace(g, {0, 0, 80, 22}, true, false, true, onColour, false);
             return 0.0f;
         },
         40, 11, [=] { return onColour.darker(0.12f); }, 0},
        {"session outline on ignores down", themeSession,
         [=](juce::Graphics& g)
         {
             // Same state as above, read at the left edge: the outline is derived from the plain
             // on colour, so pressing changes the face but not its border.
             drawDawButtonFace(g, {0, 0, 80, 22}, true, false, true, onColour, false);
             return 0.0f;
         },
         0, 11, [=] { return onColour.darker(0.45f); }, 0},
        {"session face hovered", themeSession,
         [=](juce::Graphics& g)
         {
             // An off face ignores the on colour and brightens its own grey.
             drawDawButtonFace(g, {0, 0, 80, 22}, false, true, false, onColour, false);
             return 0.0f;
         },
         40, 11, [] { return juce::Colour(0xffd2d2d2).brighter(0.25f); }, 0},
        {"slate lamp lit", themeSlate,
         [=](juce::Graphics& g)
         {
             drawDawButtonFace(g, {0, 0, 80, 26}, true, true, false, onColour, true);
             return 0.0f;
         },
         10, 13, [=] { return onColour; }, 2},
        {"slate lamp glow", themeSlate,
         [=](juce::Graphics& g)
         {
             // Five pixels left of the lamp's centre. The expected colour is the bare face,
             // brightened for the hover, and the wide tolerance of 60 leaves room for the lamp's
             // green tint over it.
             drawDawButtonFace(g, {0, 0, 80, 26}, true, true, false, onColour, true);
             return 0.0f;
         },
         5, 13, [] { return juce::Colour(0xff434c52).brighter(0.07f); }, 60},
        {"slate lamp off", themeSlate,
         [=](juce::Graphics& g)
         {
             drawDawButtonFace(g, {0, 0, 80, 26}, false, false, false, onColour, true);
             return 0.0f;
         },
         10, 13, [] { return juce::Colour(0xff2a3034); }, 1},
        {"slate face neutral with lamp", themeSlate,
         [=](juce::Graphics& g)
         {
             // With a lamp the face stays neutral even when the button is on. Row 13 of 26 is the
             // middle of the shading, so the expected colour is halfway between its two ends.
             drawDawButtonFace(g, {0, 0, 80, 26}, true, false, false, onColour, true);
             return 0.0f;
         },
         50, 13, [] { return juce::Colour(0xff434c52).interpolatedWith(juce::Colour(0xff30373c), 0.5f); }, 3},
        {"slate face lit", themeSlate,
         [=](juce::Graphics& g)
         {
             // Without a lamp the whole face has to show the on state, so it takes the on colour,
             // lightest near the top.
             drawDawButtonFace(g, {0, 0, 80, 26}, true, false, false, onColour, false);
             return 0.0f;
         },
         50, 2, [=] { return onColour.brighter(0.1f); }, 8},
        // Badge and title bar.
        {"slate badge play mark", themeSlate,
         [](juce::Graphics& g) {
             return drawDawLogoBadge(g, {20, 10, 100, 40});
         },
         28, 27, [] { return themeColour(0); }, 2},
        {"session badge disc", themeSession,
         [](juce::Graphics& g) {
             return drawDawLogoBadge(g, {20, 10, 100, 40});
         },
         24, 30, [] { return themeColour(2); }, 2},
        {"session badge power bar", themeSession,
         [](juce::Graphics& g) {
             return drawDawLogoBadge(g, {20, 10, 100, 40});
         },
         29, 24, [] { return juce::Colour(0xff1a1a1a); }, 40},
        {"session title bar", themeSession,
         [](juce::Graphics& g)
         {
             drawDawTitleBar(g, {0, 30, 200, 68});
             return 0.0f;
         },
         100, 60, [] { return juce::Colour(0xffcbcbcb); }, 0},
        {"session title arrow at the window's top", themeSession,
         [](juce::Graphics& g)
         {
             // The bar's area starts at y 30, yet the arrow is read at y 11: it is placed from the
             // window's top and not from the bar's.
             drawDawTitleBar(g, {0, 30, 200, 68});
             return 0.0f;
         },
         186, 11, [] { return juce::Colour(0xff3a3a3a); }, 0},
        {"session title bottom line", themeSession,
         [](juce::Graphics& g)
         {
             // The area covers 68 rows from y 30, so its last row is 30 + 68 - 1 = 97.
             drawDawTitleBar(g, {0, 30, 200, 68});
             return 0.0f;
         },
         100, 97, [] { return juce::Colour(0xff8a8a8a); }, 0},
        {"slate title top", themeSlate,
         [](juce::Graphics& g)
         {
             drawDawTitleBar(g, {0, 0, 200, 68});
             return 0.0f;
         },
         100, 1, [] { return juce::Colour(0xff353d42); }, 2},
        {"slate title bottom line", themeSlate,
         [](juce::Graphics& g)
         {
             drawDawTitleBar(g, {0, 0, 200, 68});
             return 0.0f;
         },
         100, 67, [] { return juce::Colour(0xff15191b); }, 0},
        {"other themes draw as session", themeArcade,
         [](juce::Graphics& g)
         {
             // A theme other than SLATE and SESSION is accepted too and gets the SESSION bar.
             drawDawTitleBar(g, {0, 0, 200, 68});
             return 0.0f;
         },
         100, 30, [] { return juce::Colour(0xffcbcbcb); }, 0},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        // Starts at neither valid result: if draw were not called, -1 would fail the width check
        // below.
        float returned = -1.0f;
        const auto image = drawn(220, 100, [&](juce::Graphics& g) { returned = c.draw(g); });
        if (returned != 0.0f)
        {
            EXPECT_EQ(returned, 26.0f) << c.what;
        }
        const auto pixel = image.getPixelAt(c.x, c.y);
        EXPECT_TRUE(near(pixel, c.expected(), c.tolerance))
            << c.what << ": " << pixel.toDisplayString(true) << " wanted "
            << c.expected().toDisplayString(true);
    }
    // The arrow's top edge is at y 9.5: nothing above it.
    applyThemePalette(themeSession);
    const auto bar = drawn(220, 100, [](juce::Graphics& g) { drawDawTitleBar(g, {0, 30, 200, 68}); });
    // The bar itself begins at y 30, so at these heights only the arrow could leave a mark. It is
    // filled at y 11, as the table shows, and has to be gone again by y 16.
    EXPECT_EQ(bar.getPixelAt(186, 8).getAlpha(), 0);
    EXPECT_EQ(bar.getPixelAt(186, 16).getAlpha(), 0);
}

TEST(DawChrome, NarrowBoxesStillPaint)
{
    for (int theme : {themeSlate, themeSession})
    {
        applyThemePalette(theme);
        for (bool raised : {false, true})
        {
            // The box is only 4 pixels wide. Its middle column must still be painted, so insets
            // and rounded corners may not use up the whole width.
            const auto image = drawn(10, 20,
                                     [&](juce::Graphics& g) {
                                         drawDawBox(g, {0, 0, 4, 20}, raised);
                                     });
            EXPECT_GT(image.getPixelAt(2, 10).getAlpha(), 0) << theme << raised;
        }
    }
}

} // namespace
} // namespace quorvane

/*
 * Checks the theme table and the state that applyThemePalette writes for a given index. The tests
 * apply a theme, then read the result through themeColour, uiColour, themePalette or
 * currentThemeIndex. That state is global and stays as the last call left it, so a test must apply
 * its theme before it reads.
 */
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

TEST(ThemePalette, TableHoldsTheSeventeenThemesInOrder)
{
    // The position is the theme index, so numThemes may not exceed the 17 names here.
    const char* names[] = {"ARCADE",    "ULTRAVIOLET",  "ACID",    "MONO",    "VECTOR",   "RETRO",
                           "SKETCH",    "GOLDEN BEACH", "THROWED", "SLATE",   "SESSION",  "BLOOD MOON",
                           "NEON RAIN", "CRATES",       "KYOTO",   "BLOSSOM", "CHRISTMAS"};
    for (int i = 0; i < numThemes; ++i)
        EXPECT_STREQ(themeTable[(size_t)i].name, names[i]);
}

// One value from each table column group, so a shifted column or row shows.
TEST(ThemePalette, ApplyingCopiesTheRowAndItsUiSet)
{
    const struct
    {
        int theme, colour;
        juce::uint32 argb;
    } themeColours[] = {
        {0, 0, 0xffe3264f},  {0, 4, 0xff2a0b16},   {0, 10, 0xffd2672e},  {0, 20, 0xffff5fd2},
        {0, 25, 0xffececf1}, {4, 5, 0xffd8ffee},   {5, 6, 0xffc41e3a},   {6, 13, 0xff6a6a6e},
        {7, 4, 0x00ff3d8a},  {8, 16, 0xffa9a9bc},  {10, 14, 0xff6a6a6a}, {12, 21, 0xffffb23d},
        {15, 9, 0xffffd0e0}, {16, 24, 0xff5a9cf0}, {16, 3, 0xff5a9cf0},
    };
    for (const auto& c : themeColours)
    {
        applyThemePalette(c.theme);
        EXPECT_EQ(themeColour(c.colour).getARGB(), c.argb) << c.theme << " " << c.colour;
    }

    // Theme 2 samples the set that themes 0 to 3 share; 4 to 16 each have a row.
    const struct
    {
        int theme, colour;
        juce::uint32 argb;
    } uiColours[] = {
        {2, 0, 0xff07070a},  {4, 4, 0xff4fa585},  {5, 8, 0xff111111},  {6, 0, 0xfff2f0ea},
        {7, 1, 0xcc1a0a20},  {8, 5, 0xe0140a20},  {9, 2, 0xff1f2528},  {10, 3, 0xff111111},
        {11, 7, 0xff6a3a3e}, {12, 6, 0xff3a1a5a}, {13, 0, 0xff0e0805}, {14, 4, 0xffd8a8b8},
        {15, 1, 0xd8ffffff}, {15, 5, 0xe8f7ebf0}, {16, 8, 0xff050a12},
    };
    for (const auto& c : uiColours)
    {
        applyThemePalette(c.theme);
        EXPECT_EQ(uiColour(c.colour).getARGB(), c.argb) << c.theme << " " << c.colour;
    }
}

TEST(ThemePalette, IndexIsClampedAndEveryApplicationCounts)
{
    applyThemePalette(-3);
    EXPECT_EQ(currentThemeIndex, 0);
    // The colour shows that the row was applied too, not just the index.
    EXPECT_EQ(themeColour(0).getARGB(), 0xffe3264fu);

    applyThemePalette(40);
    EXPECT_EQ(currentThemeIndex, 16);
    EXPECT_EQ(themeColour(0).getARGB(), 0xffe8333fu);

    // Applying the theme already in place still raises the count.
    const int before = themeChangeCount;
    applyThemePalette(16);
    applyThemePalette(16);
    EXPECT_EQ(themeChangeCount, before + 2);
}

TEST(ThemePalette, FirstFourThemesShareTheirUiColours)
{
    applyThemePalette(0);
    // A copy, since the next application overwrites themePalette.
    const auto shared = themePalette.ui;
    for (int t = 1; t < 4; ++t)
    {
        applyThemePalette(t);
        EXPECT_EQ(themePalette.ui, shared) << t;
    }
    applyThemePalette(4);
    EXPECT_NE(themePalette.ui, shared);
}

TEST(ThemePalette, PictureAndDawThemesHaveNoCanvasGlow)
{
    for (int t = 0; t < numThemes; ++t)
    {
        applyThemePalette(t);
        // Comparing two truths checks both ways: themes 0 to 6 need some alpha, while theme 7 with
        // 0x00ff3d8a has none.
        EXPECT_EQ(themeColour(4).getAlpha() == 0, t >= 7) << t;
    }
}

} // namespace
} // namespace quorvane

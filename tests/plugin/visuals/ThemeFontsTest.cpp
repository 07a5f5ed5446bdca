/*
 * Checks how a requested size and letter spacing turn into a JUCE font. themeFont picks face,
 * scale and kerning by the theme in force, so applyThemePalette comes first, while the other font
 * functions are called with no theme set. The tests also cover the sharing of typefaces between
 * fonts and the rule that the last height given to FontOptions wins.
 */
#include "visuals/ThemeFonts.h"
#include "platform/ui/FontOptions.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

TEST(ThemeFonts, ThemeFontFollowsTheTheme)
{
    const struct
    {
        int theme;
        const char* family; // nullptr: the default sans-serif face
        float height;       // in points for DotGothic16, else the font height
        float kerning;
    } cases[] = {
        {themeSlate, nullptr, 8.8f, 0.0f},
        {themeSession, nullptr, 8.8f, 0.0f},
        {themeVector, "DotGothic16", 10.8f, 0.0f},
        {themeRetro, "Lilita One", 11.2f, 0.03f},
        {themeSketch, "Gochi Hand", 13.0f, 0.02f},
        {themeArcade, nullptr, 10.0f, 0.0f},
        {12, nullptr, 10.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        // Ten is asked for each time, so the table's heights show the theme's scale directly: 8.8
        // is a factor of 0.88, 13.0 a factor of 1.3.
        const auto font = themeFont(10.0f, juce::Font::bold);
        if (c.family == nullptr)
        {
            EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << c.theme;
            EXPECT_FLOAT_EQ(font.getHeight(), c.height) << c.theme;
            EXPECT_TRUE(font.isBold()) << c.theme;
        }
        else
        {
            EXPECT_EQ(font.getTypefacePtr()->getName(), c.family) << c.theme;
            // JUCE's font height and its height in points differ for the same font, so each face
            // has to be read in the unit it was sized in.
            const float height = c.theme == themeVector ? font.getHeightInPoints() : font.getHeight();
            EXPECT_NEAR(height, c.height, 1e-4f) << c.theme;
        }
        EXPECT_FLOAT_EQ(font.getExtraKerningFactor(), c.kerning) << c.theme;
    }
}

TEST(ThemeFonts, EmbeddedTypefacesAreMadeOnceAndShared)
{
    // The order matters: the loop uses the index as the typeface kind.
    const char* families[] = {"Lilita One", "Shrikhand", "Titan One", "VT323", "Patrick Hand", "Gochi Hand"};
    for (int kind = 0; kind < numThemeTypefaces; ++kind)
    {
        const auto a = themeTypefaceFont(kind, 20.0f, 0.0f);
        const auto b = themeTypefaceFont(kind, 31.0f, 0.1f);
        EXPECT_EQ(a.getTypefacePtr()->getName(), families[kind]);
        // Compares the typeface objects themselves. Height and kerning belong to the font, so two
        // sizes can share one typeface.
        EXPECT_EQ(a.getTypefacePtr().get(), b.getTypefacePtr().get()) << kind;
        EXPECT_FLOAT_EQ(b.getHeight(), 31.0f);
        EXPECT_FLOAT_EQ(b.getExtraKerningFactor(), 0.1f);
    }
    EXPECT_EQ(dotGothicFont(12.0f, 0.0f).getTypefacePtr().get(),
              dotGothicFont(40.0f, 2.0f).getTypefacePtr().get());
    EXPECT_EQ(chakraPetchFont(12.0f, 0.0f).getTypefacePtr()->getName(), "Chakra Petch");
}

TEST(ThemeFonts, DisplayFontsTakeKerningPerPoint)
{
    const auto dot = dotGothicFont(20.0f, 1.0f);
    // JUCE takes kerning as a fraction of the font height, but these functions take it in points:
    // 1 / 20 = 0.05, and below 3 / 150 = 0.02.
    EXPECT_FLOAT_EQ(dot.getExtraKerningFactor(), 0.05f);
    EXPECT_NEAR(dot.getHeightInPoints(), 20.0f, 1e-4f);
    const auto chakra = chakraPetchFont(150.0f, 3.0f);
    EXPECT_FLOAT_EQ(chakra.getExtraKerningFactor(), 0.02f);
    EXPECT_NEAR(chakra.getHeightInPoints(), 150.0f, 1e-3f);
}

TEST(ThemeFonts, StringWidthGrowsWithTextAndKerning)
{
    const auto plain = dotGothicFont(20.0f, 0.0f), spaced = dotGothicFont(20.0f, 4.0f);
    EXPECT_GT(stringWidth(plain, "QUORVANE"), stringWidth(plain, "QUOR"));
    EXPECT_GT(stringWidth(spaced, "QUORVANE"), stringWidth(plain, "QUORVANE"));
    // Empty text is a valid input with width 0.
    EXPECT_FLOAT_EQ(stringWidth(plain, ""), 0.0f);
}

TEST(ThemeFonts, OptionsApplyTheLastHeightGiven)
{
    const auto face = themeTypefaceFont(typefaceVT323, 10.0f, 0.0f).getTypefacePtr();
    // Both heights are set in each chain, and the later call replaces the earlier one: 12 here, 30
    // points in the next chain.
    const auto byHeight = FontOptions().withTypeface(face).withPointHeight(30.0f).withHeight(12.0f).toFont();
    EXPECT_FLOAT_EQ(byHeight.getHeight(), 12.0f);
    const auto byPoints = FontOptions().withTypeface(face).withHeight(12.0f).withPointHeight(30.0f).toFont();
    EXPECT_NEAR(byPoints.getHeightInPoints(), 30.0f, 1e-4f);
    // No typeface: the default face at height 14.
    const auto fallback = FontOptions().withTypeface(nullptr).toFont();
    EXPECT_EQ(fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ(fallback.getHeight(), 14.0f);
}

} // namespace
} // namespace quorvane

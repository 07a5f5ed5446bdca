/*
 * Holds the theme table and the process-wide palette that themeColour and uiColour read.
 * applyThemePalette turns one table row and the UI set from themeUiColours into juce::Colour
 * values, then records the index and raises a counter. The palette is also filled at start-up, so
 * it has colours before any theme is applied.
 */
#include "ThemePalette.h"

// Stand-in palette until the full theme table arrives: every theme shares one set of colours.
namespace quorvane
{

namespace
{
// Values are 0xAARRGGBB, as juce::Colour takes them; the leading FF makes each one opaque.
constexpr std::array<uint32_t, numThemeColours> sharedColours{
    0xFF00E5FF, 0xFFFF2E88, 0xFFFFD500, 0xFF7CFF4F, 0xFF1B1440, 0xFFFFFFFF, 0xFFFFD500,
    0xFFFF3B30, 0xFFFF8A00, 0xFF2E6BFF, 0xFF22C55E, 0xFFFF3B30, 0xFFFF8A00, 0xFFFFD500,
    0xFF7CFF4F, 0xFF00E5FF, 0xFF2E6BFF, 0xFF9B5CFF, 0xFFFF2E88, 0xFFFF6F61, 0xFF4FD1C5,
    0xFF00E5FF, 0xFFFF2E88, 0xFFFFD500, 0xFF7CFF4F, 0xFF9B5CFF};

constexpr ThemeUiColours sharedUi{{0xFF0D0B1A, 0xFF17142B, 0xFF2E2A4A, 0xFFF2F0FF, 0xFF9A96B8, 0xFF0A0814,
                                   0xFF211D3A, 0xFF5C587A, 0xFF05040A}};
} // namespace

// The row position is the theme index: VECTOR is the fifth row because themeVector is 4, so
// reordering rows breaks ThemeIndex.
const std::array<ThemeSpec, numThemes> themeTable{{
    {"ARCADE", sharedColours},
    {"ULTRAVIOLET", sharedColours},
    {"ACID", sharedColours},
    {"MONO", sharedColours},
    {"VECTOR", sharedColours},
    {"RETRO", sharedColours},
    {"SKETCH", sharedColours},
    {"GOLDEN BEACH", sharedColours},
    {"THROWED", sharedColours},
    {"SLATE", sharedColours},
    {"SESSION", sharedColours},
    {"BLOOD MOON", sharedColours},
    {"NEON RAIN", sharedColours},
    {"CRATES", sharedColours},
    {"KYOTO", sharedColours},
    {"BLOSSOM", sharedColours},
    {"CHRISTMAS", sharedColours},
}};

ThemePalette themePalette = []
{
    ThemePalette p;
    for (size_t i = 0; i < p.theme.size(); ++i)
        p.theme[i] = juce::Colour(sharedColours[i]);
    for (size_t i = 0; i < p.ui.size(); ++i)
        p.ui[i] = juce::Colour(sharedUi.colours[i]);
    return p;
}();
int currentThemeIndex = 0;
int themeChangeCount = 0;

const ThemeUiColours& themeUiColours(int) noexcept
{
    return sharedUi;
}

void applyThemePalette(int themeIndex)
{
    // An index of -1 selects row 0 and 40 selects row 16.
    const int index = juce::jlimit(0, numThemes - 1, themeIndex);
    const auto& row = themeTable[(size_t)index];
    for (size_t i = 0; i < row.colours.size(); ++i)
        themePalette.theme[i] = juce::Colour(row.colours[i]);
    const auto& ui = themeUiColours(index);
    for (size_t i = 0; i < ui.colours.size(); ++i)
        themePalette.ui[i] = juce::Colour(ui.colours[i]);
    currentThemeIndex = index;
    // Comparing counts reveals a repeated application that comparing indexes would miss.
    ++themeChangeCount;
}

} // namespace quorvane

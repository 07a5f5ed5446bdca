#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace quorvane
{

inline constexpr int numThemes = 17;
inline constexpr int numThemeColours = 26;
inline constexpr int numUiColours = 9;

// Theme indexes that pick a renderer, a look-and-feel or a font.
enum ThemeIndex : int
{
    themeArcade = 0,
    themeVector = 4,
    themeRetro = 5,
    themeSketch = 6,
    themeGoldenBeach = 7,
    themeThrowed = 8,
    themeSlate = 9,
    themeSession = 10,
    themeBloodMoon = 11,
    themeChristmas = 16
};

// One row of the theme table: the name and 26 ARGB colours (theme colours 0 to 25).
struct ThemeSpec
{
    const char* name;
    std::array<uint32_t, numThemeColours> colours;
};

// The nine UI colours of a theme, by index: window, panel fill, line, text, dim text, inset, meter track,
// strong outline, deepest.
enum UiColourIndex : int
{
    uiWindow = 0,
    uiPanel = 1,
    uiLine = 2,
    uiText = 3,
    uiDim = 4,
    uiInset = 5,
    uiMeterTrack = 6,
    uiStrong = 7,
    uiDeepest = 8
};

struct ThemeUiColours
{
    std::array<uint32_t, numUiColours> colours;
};

extern const std::array<ThemeSpec, numThemes> themeTable;

// The UI colour set a theme uses (themes 0 to 3 share one).
const ThemeUiColours& themeUiColours(int themeIndex) noexcept;

// The process-wide colours of the theme in force; written only by applyThemePalette.
struct ThemePalette
{
    std::array<juce::Colour, numThemeColours> theme;
    std::array<juce::Colour, numUiColours> ui;
};

// Message thread only: every painter reads these, applyThemePalette alone writes them.
extern ThemePalette themePalette;
extern int currentThemeIndex;
extern int themeChangeCount;

// Makes a theme current (index clamped to 0..16) and counts the application, also for the theme in force.
void applyThemePalette(int themeIndex);

// Theme colour n (0..25) and UI colour n (0..8) of the palette in force.
inline juce::Colour themeColour(int n) noexcept
{
    return themePalette.theme[(size_t)n];
}
inline juce::Colour uiColour(int n) noexcept
{
    return themePalette.ui[(size_t)n];
}

} // namespace quorvane

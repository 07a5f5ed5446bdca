#pragma once

namespace quorvane
{

// The "fxMode" parameter's index, the FX mode number everything else tests.
inline constexpr int studioMode = 0;
inline constexpr int chaosMode = 1;
inline constexpr int afterHoursMode = 2;
inline constexpr int vocalTextureMode = 3;
inline constexpr int drumsMode = 4;
inline constexpr int beatQuorvaneMode = 5;
inline constexpr int glitchMode = 6;
inline constexpr int vocalChainMode = 7;
inline constexpr int moreFxMode = 8;
inline constexpr int fxModeCount = 9;

// The modes' names by number: the "fxMode" parameter's choices and the names usage events report.
inline constexpr const char* fxModeNames[fxModeCount] = {"STUDIO",        "CHAOS",       "AFTER HOURS",
                                                         "VOCAL TEXTURE", "DRUMS",       "BEAT QUORVANE",
                                                         "GLITCH",        "VOCAL CHAIN", "MORE FX"};

// The mode's name; "?" for a number that is no mode.
constexpr const char* fxModeName(int fxMode) noexcept
{
    return fxMode >= 0 && fxMode < fxModeCount ? fxModeNames[fxMode] : "?";
}

} // namespace quorvane

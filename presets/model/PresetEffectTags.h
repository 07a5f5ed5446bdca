#pragma once

#include "PresetData.h"

#include <cstdint>

namespace quorvane
{

// The effects a preset's moves switch on from the solved cube, as a 64-bit set:
// bits 0-9    the 10-effect engine's effects that sound in the preset's mode (CHAOS lets all through),
// bits 10-19  the mode-layer stages of the preset's mode,
// bits 20-38  the MORE FX engine's effects (MORE FX presets only).
// VOCAL CHAIN presets have none.
inline constexpr int moreFxTagShift = 20;

// The tags of the moves in that mode, computed afresh.
uint64_t effectTagsOf(const juce::String& moves, int fxMode);

// The tags of a preset, kept per "category|name" for the life of the process (never recomputed, even
// when a user preset of that key changes). Message thread.
uint64_t presetEffectTags(const PresetData& preset);

// Process-exit teardown of the tag cache.
void releaseFingerprintCache();

} // namespace quorvane

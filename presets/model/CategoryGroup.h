#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

// Sound group 4: its presets keep the output conditioning off.
inline constexpr int drumSoundGroup = 4;

// The sound group 0..7 of a preset category, or -1 when it is in none. Categories ending in
// "VOCAL CHAIN" or starting with "VOX " are vocal (6). Any thread.
int categoryGroup(const juce::String& category);

} // namespace quorvane

#pragma once

#include "PresetData.h"
#include "TasteLists.h"

#include <vector>

namespace quorvane
{

// The browser's two recommendation lists over a preset list (built-in presets, then user presets),
// as list indices, best first. Equal scores come in list order. Message thread.

inline constexpr int maxTastePresets = 24;
inline constexpr int maxForYouPresets = 12;
inline constexpr int maxMoreLikePresets = 30;

// What the user's taste is made of: the first preset of each kept name, newest first, then of each
// liked name, newest first, at most 24; names without a preset and VOCAL CHAIN presets left out. A
// name both kept and liked counts twice.
std::vector<int> collectTasteIndices(const std::vector<PresetData>& presets, const TasteLists& taste,
                                     const juce::StringArray& liked);

// A FOR YOU candidate's score: its best similarity to the taste presets plus 0.35 times the second
// best, neither below 0.
float forYouScore(const std::vector<PresetData>& presets, const std::vector<int>& tasteIndices,
                  const PresetData& candidate);

// FOR YOU from given taste lists: up to 12 presets (one per name) scored by their best and, at 0.35,
// second-best similarity to the taste presets. Never the current preset, a liked, kept or skipped
// name, a VOCAL CHAIN preset or a pack preset. Empty when there is no taste preset.
std::vector<int> rankForYou(const std::vector<PresetData>& presets, const juce::String& currentName,
                            const juce::StringArray& liked, const TasteLists& taste);

// FOR YOU as the browser shows it: judges the preset in use first, then reads the taste lists.
std::vector<int> forYouList(const std::vector<PresetData>& presets, const juce::String& currentName,
                            const juce::StringArray& liked);

// MORE LIKE: up to 30 presets most similar to the first one named like the reference, never one of
// that name, a VOCAL CHAIN preset or a pack preset. Empty when no preset has the name.
std::vector<int> moreLikeList(const std::vector<PresetData>& presets, const juce::String& referenceName);

} // namespace quorvane

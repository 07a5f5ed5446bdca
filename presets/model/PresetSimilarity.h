#pragma once

#include "PresetData.h"

#include <cstdint>

namespace quorvane
{

// How alike two presets are: the Jaccard index of their effect tags, +0.15 for the same FX mode,
// +0.10 for the same category, minus a quarter of the intensity gap in percent. Symmetric; between
// -0.25 and 1.25 for intensities of 0 to 100. Message thread (it reads the tag cache).
float presetSimilarity(const PresetData& a, const PresetData& b);

// The same with both presets' tags already at hand.
float presetSimilarity(const PresetData& a, uint64_t tagsA, const PresetData& b, uint64_t tagsB);

} // namespace quorvane

/*
 * Scores two presets by the share of effects they have in common, adjusted for mode, category and
 * intensity.
 */
#include "PresetSimilarity.h"

#include "PresetEffectTags.h"

#include <cmath>

namespace quorvane
{

float presetSimilarity(const PresetData& a, uint64_t tagsA, const PresetData& b, uint64_t tagsB)
{
    const int both = juce::countNumberOfBits((juce::uint64)(tagsA & tagsB));
    const int either = juce::countNumberOfBits((juce::uint64)(tagsA | tagsB));

    // Sharing 2 effects out of 3 gives 0.667; two empty sets give 0 instead of a division by zero.
    float s = either > 0 ? (float)both / (float)either : 0.0f;
    if (a.fxMode == b.fxMode)
        s += 0.15f;
    if (a.category == b.category)
        s += 0.10f;
    // Intensities 35 and 75 cost 40 / 400 = 0.1.
    s -= std::abs(b.intensity - a.intensity) / 400.0f;
    return s;
}

float presetSimilarity(const PresetData& a, const PresetData& b)
{
    return presetSimilarity(a, presetEffectTags(a), b, presetEffectTags(b));
}

} // namespace quorvane

/*
 * Ranks presets by how alike they are to those the user keeps or likes, or to one named preset.
 * For the taste ranking, names are resolved to list indices, their effect tags are gathered once,
 * and the remaining candidates are scored against all of them. Both rankings pass pairs of score
 * and index to bestFirst, which sorts and cuts them. The indices returned refer to the preset list
 * passed in and mean nothing for another one.
 */
#include "PresetRecommendations.h"

#include "PresetEffectTags.h"
#include "PresetSimilarity.h"
#include "processor/FxModes.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace quorvane
{

namespace
{

struct Scored
{
    float score;
    // Position in the caller's preset list; it is both the result handed back and the tie-breaker.
    int index;
};

// Best first; a total order even for a NaN (last), and list order among equal scores.
std::vector<int> bestFirst(std::vector<Scored> scored, int limit)
{
    // Raw NaN comparisons would break the strict ordering std::sort relies on, so a NaN is sorted
    // as minus infinity.
    const auto key = [](float s) { return std::isnan(s) ? -INFINITY : s; };
    std::sort(scored.begin(), scored.end(),
              [&](const Scored& a, const Scored& b)
              {
                  const float ka = key(a.score), kb = key(b.score);
                  return ka != kb ? ka > kb : a.index < b.index;
              });

    std::vector<int> indices;
    for (size_t i = 0; i < scored.size() && (int)i < limit; ++i)
        indices.push_back(scored[i].index);
    return indices;
}

// Filters results only: a pack preset can still shape the taste or serve as the reference.
bool recommendable(const PresetData& p)
{
    return p.fxMode != vocalChainMode && p.pack == 0;
}

std::unordered_map<juce::String, int> firstIndexByName(const std::vector<PresetData>& presets)
{
    std::unordered_map<juce::String, int> first;
    first.reserve(presets.size());
    // emplace leaves an existing key alone, so the lowest index wins when a name repeats.
    for (size_t i = 0; i < presets.size(); ++i)
        first.emplace(presets[i].name, (int)i);
    return first;
}

// The taste presets' tags are taken once per pass, not once per candidate.
float bestAndSecond(const std::vector<PresetData>& presets, const std::vector<int>& tasteIndices,
                    const std::vector<uint64_t>& tasteTags, const PresetData& candidate)
{
    const auto tags = presetEffectTags(candidate);
    // Starting at 0 makes negative similarities count for nothing. Similarities 0.4, 0.9 and 0.6
    // end with best 0.9 and second 0.6, a score of 0.9 + 0.35 * 0.6 = 1.11. A value equal to the
    // best goes to second.
    float best = 0.0f, second = 0.0f;
    for (size_t t = 0; t < tasteIndices.size(); ++t)
    {
        const float x = presetSimilarity(presets[(size_t)tasteIndices[t]], tasteTags[t], candidate, tags);
        if (x > best)
        {
            second = best;
            best = x;
        }
        else if (x > second)
            second = x;
    }
    return best + 0.35f * second;
}

// The result runs parallel to the indices: bestAndSecond pairs the two vectors by position.
std::vector<uint64_t> tagsOf(const std::vector<PresetData>& presets, const std::vector<int>& indices)
{
    std::vector<uint64_t> tags;
    tags.reserve(indices.size());
    for (const int i : indices)
        tags.push_back(presetEffectTags(presets[(size_t)i]));
    return tags;
}

} // namespace

// Gathers the taste tags on each call, which suits a single candidate; rankForYou calls
// bestAndSecond directly to share them.
float forYouScore(const std::vector<PresetData>& presets, const std::vector<int>& tasteIndices,
                  const PresetData& candidate)
{
    return bestAndSecond(presets, tasteIndices, tagsOf(presets, tasteIndices), candidate);
}

std::vector<int> collectTasteIndices(const std::vector<PresetData>& presets, const TasteLists& taste,
                                     const juce::StringArray& liked)
{
    const auto first = firstIndexByName(presets);
    std::vector<int> indices;

    // The lists hold the oldest name first, so they are walked from the end. The limit covers both
    // calls together: 20 presets from kept names leave room for 4 liked ones. Names that match no
    // preset use up no place.
    const auto take = [&](const juce::StringArray& names)
    {
        for (int n = names.size(); --n >= 0 && (int)indices.size() < maxTastePresets;)
            if (const auto found = first.find(names[n]); found != first.end())
                if (presets[(size_t)found->second].fxMode != vocalChainMode)
                    indices.push_back(found->second);
    };

    take(taste.kept);
    take(liked);
    return indices;
}

std::vector<int> rankForYou(const std::vector<PresetData>& presets, const juce::String& currentName,
                            const juce::StringArray& liked, const TasteLists& taste)
{
    const auto tasteIndices = collectTasteIndices(presets, taste, liked);
    // Without this exit every candidate would score 0 and the list would simply be the first
    // twelve.
    if (tasteIndices.empty())
        return {};

    const auto tasteTags = tagsOf(presets, tasteIndices);

    std::unordered_set<juce::String> excluded;
    excluded.insert(currentName);
    for (const auto* names : {&liked, &taste.kept, &taste.skipped})
        for (const auto& name : *names)
            excluded.insert(name);

    std::vector<Scored> scored;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        // recommendable is tested before the name is inserted, so a rejected pack preset does not
        // use up its name: a later user preset called the same can still be listed.
        const auto& candidate = presets[i];
        // Inserting the name also makes this the only candidate of its name.
        if (!recommendable(candidate) || !excluded.insert(candidate.name).second)
            continue;

        scored.push_back({bestAndSecond(presets, tasteIndices, tasteTags, candidate), (int)i});
    }

    return bestFirst(std::move(scored), maxForYouPresets);
}

std::vector<int> forYouList(const std::vector<PresetData>& presets, const juce::String& currentName,
                            const juce::StringArray& liked)
{
    // Has to come before the lists are loaded: it may add the preset in use to the kept names on
    // disk, and the ranking would otherwise work from the older lists.
    tickTaste();
    return rankForYou(presets, currentName, liked, loadTasteLists());
}

std::vector<int> moreLikeList(const std::vector<PresetData>& presets, const juce::String& referenceName)
{
    const auto reference = std::find_if(presets.begin(), presets.end(),
                                        [&](const PresetData& p) { return p.name == referenceName; });
    if (reference == presets.end())
        return {};

    const auto referenceTags = presetEffectTags(*reference);
    std::vector<Scored> scored;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto& candidate = presets[i];
        // Compared by name and not by index, so further presets named like the reference drop out
        // too. Other repeated names are not merged here, unlike in rankForYou.
        if (candidate.name == referenceName || !recommendable(candidate))
            continue;
        scored.push_back(
            {presetSimilarity(*reference, referenceTags, candidate, presetEffectTags(candidate)), (int)i});
    }

    return bestFirst(std::move(scored), maxMoreLikePresets);
}

} // namespace quorvane

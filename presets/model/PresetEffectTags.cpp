/*
 * Turns a preset's move text into a bit set of the effects it switches on: the moves are replayed
 * on a cube, and the engine settings derived from that cube set the bits. Results are kept by
 * category and name in one map shared by the process, so browsing does not replay the same moves
 * again.
 */
#include "PresetEffectTags.h"

#include "processor/FxModes.h"
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveList.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <map>
#include <memory>

namespace quorvane
{

namespace
{

using TagCache = std::map<juce::String, uint64_t>;

// Held by pointer so that releaseFingerprintCache can free the map explicitly; a lookup after that
// starts an empty one.
std::unique_ptr<TagCache>& cacheHolder()
{
    static std::unique_ptr<TagCache> cache;
    return cache;
}

TagCache& effectTagCache()
{
    // Shared by every browser of the process and not locked.
    JUCE_ASSERT_MESSAGE_THREAD
    auto& holder = cacheHolder();
    if (holder == nullptr)
        holder = std::make_unique<TagCache>();
    return *holder;
}

} // namespace

uint64_t effectTagsOf(const juce::String& moves, int fxMode)
{
    if (fxMode == vocalChainMode)
        return 0;

    // A code below 0 is R turned like code 0: a negative code never counts as odd.
    CubeState cube;
    for (const int code : parseMoveCodes(moves))
        cube.twist(moveIndexToTwist(std::max(code, 0)));

    uint64_t tags = 0;

    if (fxMode == moreFxMode)
    {
        // Slot 0 becomes bit 20, clear of the bits 0 to 19 that the other modes use.
        const auto more = deriveMoreFxConfig(cube);
        for (int i = 0; i < numMoreFxEffects; ++i)
            if (more.slots[i].on)
                tags |= uint64_t{1} << (moreFxTagShift + i);
        return tags;
    }

    const auto fx = deriveCubeFxConfig(cube);
    const auto layer = deriveModeLayerConfig(cube, fxMode);
    // In CHAOS a slot counts once it is on; elsewhere the mode's layer must also let it through.
    for (int i = 0; i < numCubeFxEffects; ++i)
        if (fx.slots[i].on && (fxMode == chaosMode || layer.allowFx[i]))
            tags |= uint64_t{1} << i;
    // Stage bits follow the ten effect bits, so stage 2 sets bit 12.
    for (int i = 0; i < numModeLayerStages; ++i)
        if (layer.stages[i])
            tags |= uint64_t{1} << (numCubeFxEffects + i);
    return tags;
}

uint64_t presetEffectTags(const PresetData& preset)
{
    auto& cache = effectTagCache();
    auto key = preset.category + "|" + preset.name;

    if (const auto found = cache.find(key); found != cache.end())
        return found->second;

    const auto tags = effectTagsOf(preset.moves, preset.fxMode);
    cache.emplace(std::move(key), tags);
    return tags;
}

void releaseFingerprintCache()
{
    cacheHolder().reset();
}

} // namespace quorvane

#include "TasteLists.h"

namespace quorvane
{

// The kept and skipped lists arrive with the preset library; until then nothing is learnt.
void tickTaste() {}

void notePresetLoaded(const PresetData& preset)
{
    juce::ignoreUnused(preset);
}

} // namespace quorvane

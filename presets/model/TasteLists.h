#pragma once

#include "PresetData.h"

namespace quorvane
{

// Learning the FOR YOU lists from use. Message thread.

// Judges the preset in use as kept once it has been in use long enough.
void tickTaste();

// Called right after a preset has been applied from the preset bar, list menu, browser, pack
// store or vocal view.
void notePresetLoaded(const PresetData& preset);

} // namespace quorvane

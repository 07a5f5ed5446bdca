#pragma once

#include "presets/model/PresetData.h"

#include <vector>

namespace quorvane
{

// The process-wide built-in presets in table order, built on the first call from any thread and
// never changed; released at process exit or module unload.
const std::vector<PresetData>& getBuiltinPresets();

// The first preset of the table named exactly so (letter case counts), or null.
const PresetData* findPresetByName(const std::vector<PresetData>& table, const juce::String& name);

} // namespace quorvane

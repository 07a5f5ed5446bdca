#pragma once

#include "presets/model/PresetData.h"

#include <vector>

namespace quorvane
{

// The process-wide built-in presets in table order, built on the first call and never changed.
const std::vector<PresetData>& getBuiltinPresets();

// The first preset of the table named exactly so (letter case counts), or null.
const PresetData* findPresetByName(const std::vector<PresetData>& table, const juce::String& name);

} // namespace quorvane

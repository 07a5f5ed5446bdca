#pragma once

#include "presets/model/PresetData.h"

#include <vector>

namespace quorvane
{

// The process-wide built-in presets in table order, built on the first call and never changed.
const std::vector<PresetData>& getBuiltinPresets();

} // namespace quorvane

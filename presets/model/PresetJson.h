#pragma once

#include "PresetData.h"

namespace quorvane
{

// One preset of the pack catalogue from its JSON object, with the category and pack number the
// catalogue gives it. Missing keys take the defaults (name "PRESET", intensity 35, mix 100, ...); a
// value that is no object gives the defaults throughout. Touches no file.
PresetData presetFromJson(const juce::var& json, const juce::String& category, int pack);

} // namespace quorvane

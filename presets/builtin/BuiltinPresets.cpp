#include "BuiltinPresets.h"

namespace quorvane
{

const std::vector<PresetData>& getBuiltinPresets()
{
    // The table's rows arrive with the built-in preset set; until then it is empty.
    static const std::vector<PresetData> presets;
    return presets;
}

const PresetData* findPresetByName(const std::vector<PresetData>& table, const juce::String& name)
{
    for (const auto& preset : table)
        if (preset.name == name)
            return &preset;
    return nullptr;
}

} // namespace quorvane

#include "BuiltinPresets.h"

#include "BuiltinPresetTable.h"

namespace quorvane
{

namespace
{
std::vector<PresetData> buildTable()
{
    std::vector<PresetData> presets;
    presets.reserve((size_t)numBuiltinPresets);
    for (const auto& row : builtinPresetRows)
    {
        PresetData p;
        p.name = row.name;
        p.category = builtinCategoryNames[row.category];
        p.moves = row.moves;
        p.intensity = (float)row.intensity;
        p.mix = 100.0f;
        p.fxMode = row.fxMode;
        p.seqRun = row.pattern >= 0;
        p.seqRate = row.seqRate;
        if (row.pattern >= 0)
            p.seq = builtinStepPatterns[row.pattern];
        p.vox = row.vox;
        presets.push_back(std::move(p));
    }
    return presets;
}
} // namespace

const std::vector<PresetData>& getBuiltinPresets()
{
    // Thread-safe one-time build; an allocation failure propagates and the next call builds afresh.
    // The static is destroyed at process exit or when the module is unloaded.
    static const std::vector<PresetData> presets = buildTable();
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

#include "BuiltinPresets.h"

namespace quorvane
{

const std::vector<PresetData>& getBuiltinPresets()
{
    // The table's rows arrive with the built-in preset set; until then it is empty.
    static const std::vector<PresetData> presets;
    return presets;
}

} // namespace quorvane

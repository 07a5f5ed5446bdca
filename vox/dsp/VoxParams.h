#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::vox
{

// The vocal-chain settings. Fields arrive with the vocal chain itself; until then the record only
// keeps the string it was parsed from.
struct VoxParams
{
    juce::String source;
};

// Builds a record from a "key=value;..." string, starting from the defaults; never fails.
VoxParams parseVoxParams(const juce::String& text);

} // namespace quorvane::vox

#include "VoxParams.h"

namespace quorvane::vox
{

VoxParams parseVoxParams(const juce::String& text)
{
    VoxParams params;
    params.source = text;
    return params;
}

} // namespace quorvane::vox

#pragma once

#include "VoxNote.h"

#include <vector>

namespace quorvane::vox
{

// Turns tracked pitch points (sorted by time) into note segments with edit 0.
std::vector<VoxNote> segmentNotes(const std::vector<PitchPoint>& points);

} // namespace quorvane::vox

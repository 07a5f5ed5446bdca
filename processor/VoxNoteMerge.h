#pragma once

#include "vox/dsp/VoxNote.h"

#include <vector>

namespace quorvane
{

struct VoxTake
{
    std::vector<vox::VoxNote> notes;
    std::vector<vox::PitchPoint> pitchCurve;
};

// Merges a new take of the vocal's pitch (its points, sorted by time, and the segments found in
// them) into the stored notes and pitch curve. A new segment inherits the edit of the stored note
// within 1.5 semitones that overlaps it most (the first on a tie). Stored notes touching the
// take's span are replaced by the take's segments; stored pitch points inside the span likewise.
VoxTake mergeVoxTake(const std::vector<vox::VoxNote>& storedNotes,
                     const std::vector<vox::PitchPoint>& storedCurve,
                     const std::vector<vox::PitchPoint>& takePoints, std::vector<vox::VoxNote> takeSegments);

} // namespace quorvane

#include "NoteSegmentation.h"

namespace quorvane::vox
{

// Segmentation arrives with the vocal chain's pitch tracker; until then no notes are found.
std::vector<VoxNote> segmentNotes(const std::vector<PitchPoint>& points)
{
    (void)points;
    return {};
}

} // namespace quorvane::vox

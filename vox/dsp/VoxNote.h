#pragma once

namespace quorvane::vox
{

// One note segment of the vocal: times in seconds, the segment's note number and the user's edit.
struct VoxNote
{
    double start = 0.0;
    double end = 0.0;
    float note = 0.0f;
    float edit = 0.0f;
};

// One tracked pitch point of the vocal.
struct PitchPoint
{
    double time = 0.0;
    float voicing = 0.0f;
    float pitch = 0.0f;
};

} // namespace quorvane::vox

#pragma once

namespace quorvane::vox
{

// One note segment of the vocal: song positions in quarter notes, the MIDI note it was tuned to and
// the user's offset in semitones.
struct VoxNote
{
    double start = 0.0;
    double end = 0.0;
    float note = 0.0f;
    float edit = 0.0f;
};

// One pitch-history entry: song position, the detected pitch and the pitch the correction aimed for
// before note edits (MIDI numbers, -1 for none).
struct PitchPoint
{
    double time = 0.0;
    float pitch = 0.0f;
    float target = 0.0f;
};

} // namespace quorvane::vox

#pragma once

namespace quorvane
{

// Position handed with every chunk: tempo strictly inside (1, 1000) and the chunk's first beat.
struct BlockPosition
{
    double bpm = 120.0;
    bool ppqValid = false;
    double ppq = 0.0;
};

} // namespace quorvane

#pragma once

#include "processor/cube/CubeState.h"
#include "processor/cube/MoveCodes.h"

#include <sstream>
#include <string>

namespace quorvane::test
{

// The solved cube turned by a space-separated list of move codes, as a preset's move list.
inline CubeState cubeFromMoves(const std::string& codes)
{
    CubeState cube;
    std::istringstream in(codes);
    int code = 0;
    while (in >> code)
        cube.twist(moveIndexToTwist(code));
    return cube;
}

// A reproducible scramble of the given length (any of the 18 moves) for property sweeps.
inline CubeState scrambledCube(unsigned seed, int length)
{
    CubeState cube;
    unsigned x = seed * 2654435761u + 1u;
    for (int i = 0; i < length; ++i)
    {
        x = x * 1664525u + 1013904223u;
        cube.twist(moveIndexToTwist((int)((x >> 16) % 18u)));
    }
    return cube;
}

inline std::string stickerText(const CubeState& cube)
{
    char out[CubeState::numStickers];
    cube.stickerString(out);
    return std::string(out, sizeof(out));
}

} // namespace quorvane::test

/*
 * Models the cube as stickers that carry a position and an outward normal, both turned by each
 * twist. Colours are read back by looking up which sticker now sits at a face's row and column,
 * and the sticker string and distance are built on that lookup. The records keep their index while
 * the stickers move, so an index tells where a sticker started, not where it is.
 */
#include "CubeState.h"

#include <algorithm>

namespace quorvane
{

void rotateQuarter(int32_t& x, int32_t& y, int32_t& z, int axis, int dir) noexcept
{
    const auto turn = [dir](int32_t& a, int32_t& b)
    {
        // Both old values are saved because each result needs the other one: a positive turn takes
        // (1, 0) to (0, 1).
        const int32_t oa = a, ob = b;
        if (dir >= 0)
        {
            a = -ob;
            b = oa;
        }
        else
        {
            a = ob;
            b = -oa;
        }
    };

    switch (axis)
    {
    case 0:
        turn(y, z);
        break;
    case 1:
        turn(z, x); // (x, z) -> (z, -x) is the same turn with the pair swapped
        break;
    case 2:
        turn(x, y);
        break;
    default:
        break;
    }
}

IntVec3 facePosition(int face, int r, int c) noexcept
{
    // Rows run down and columns run right as seen from outside the face. A corner cubie therefore
    // shows up on three faces: (1, 1, 1) is F row 0 column 2, R row 0 column 0 and U row 2 column
    // 2.
    switch (face)
    {
    case 0:
        return {c - 1, 1, r - 1};
    case 1:
        return {1, 1 - r, 1 - c};
    case 2:
        return {c - 1, 1 - r, 1};
    case 3:
        return {c - 1, -1, 1 - r};
    case 4:
        return {-1, 1 - r, c - 1};
    case 5:
        return {1 - c, 1 - r, -1};
    default:
        return {};
    }
}

IntVec3 faceNormal(int face) noexcept
{
    static constexpr IntVec3 normals[6] = {{0, 1, 0},  {1, 0, 0},  {0, 0, 1},
                                           {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};
    return face >= 0 && face < 6 ? normals[face] : IntVec3{};
}

void CubeState::reset() noexcept
{
    for (int f = 0; f < 6; ++f)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const auto p = facePosition(f, r, c);
                const auto n = faceNormal(f);
                stickers[(size_t)(9 * f + 3 * r + c)] = {p.x, p.y, p.z, n.x, n.y, n.z, f};
            }
}

void CubeState::twist(const Twist& t) noexcept
{
    for (auto& s : stickers)
    {
        // The layer is tested on the position before the turn; the normal takes no part in the
        // choice.
        const int32_t coord = t.axis == 0 ? s.x : (t.axis == 1 ? s.y : s.z);
        if (coord != t.layer)
            continue;
        rotateQuarter(s.x, s.y, s.z, t.axis, t.dir);
        // The normal must turn with the position, or the sticker would no longer be found on its
        // new face.
        rotateQuarter(s.nx, s.ny, s.nz, t.axis, t.dir);
    }
}

int CubeState::colourAt(int face, int row, int column) const noexcept
{
    const auto p = facePosition(face, row, column);
    const auto n = faceNormal(face);
    for (const auto& s : stickers)
        if (s.x == p.x && s.y == p.y && s.z == p.z && s.nx == n.x && s.ny == n.y && s.nz == n.z)
            return s.colour;
    return 0;
}

void CubeState::stickerString(char out[numStickers]) const noexcept
{
    for (int f = 0; f < 6; ++f)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out[9 * f + 3 * r + c] = (char)('0' + colourAt(f, r, c));
}

int CubeState::distance() const noexcept
{
    int total = 0;
    for (int f = 0; f < 6; ++f)
    {
        int counts[6] = {};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const int colour = colourAt(f, r, c);
                if (colour >= 0 && colour < 6)
                    ++counts[colour];
            }
        // Each face is measured against its own commonest colour, not its solved one. Turning one
        // outer layer of a solved cube puts 3 foreign stickers on each of four faces, giving 12;
        // turning the whole cube gives 0.
        total += 9 - *std::max_element(std::begin(counts), std::end(counts));
    }
    return std::min(total, maxDistance);
}

bool CubeState::operator==(const CubeState& o) const noexcept
{
    // Twists keep the record order, so the same index is the same starting sticker in both cubes.
    for (int i = 0; i < numStickers; ++i)
    {
        const auto& a = stickers[(size_t)i];
        const auto& b = o.stickers[(size_t)i];
        if (a.x != b.x || a.y != b.y || a.z != b.z || a.nx != b.nx || a.ny != b.ny || a.nz != b.nz ||
            a.colour != b.colour)
            return false;
    }
    return true;
}

} // namespace quorvane

#pragma once

#include <array>
#include <cstdint>

namespace quorvane
{

// One sticker of the 3x3x3 cube: its cubie position, outward normal and solved-face colour.
struct Sticker
{
    int32_t x = 0, y = 0, z = 0;
    int32_t nx = 0, ny = 0, nz = 0;
    int32_t colour = 0;
};

// A quarter turn of one layer: axis 0 = x, 1 = y, 2 = z; layer -1, 0 or 1; dir +1 or -1.
struct Twist
{
    int32_t axis = 0;
    int32_t layer = 1;
    int32_t dir = 1;

    bool operator==(const Twist& o) const noexcept
    {
        return axis == o.axis && layer == o.layer && dir == o.dir;
    }
    bool operator!=(const Twist& o) const noexcept { return !(*this == o); }
};

struct IntVec3
{
    int32_t x = 0, y = 0, z = 0;
};

// Quarter rotation in place; dir >= 0 turns counter-clockwise seen from the positive end of the axis.
void rotateQuarter(int32_t& x, int32_t& y, int32_t& z, int axis, int dir) noexcept;

// Cubie position of row r, column c on face f (faces U R F D L B).
IntVec3 facePosition(int face, int row, int column) noexcept;

// Outward normal of face f.
IntVec3 faceNormal(int face) noexcept;

// The cube as its 54 stickers; record i = 9 * face + 3 * row + column as laid out by reset().
class CubeState
{
public:
    static constexpr int numStickers = 54;
    static constexpr int maxDistance = 48;

    CubeState() noexcept { reset(); }

    void reset() noexcept;
    void twist(const Twist& t) noexcept;

    int colourAt(int face, int row, int column) const noexcept;
    // Writes 54 characters '0'..'5', face by face; no terminator.
    void stickerString(char out[numStickers]) const noexcept;
    // Misplaced stickers per face (9 minus the largest colour count), summed and capped at 48.
    int distance() const noexcept;

    bool operator==(const CubeState& o) const noexcept;
    bool operator!=(const CubeState& o) const noexcept { return !(*this == o); }

    std::array<Sticker, numStickers> stickers{};
};

} // namespace quorvane

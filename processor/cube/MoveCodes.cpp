/*
 * Converts between move codes, twists and printed names. moveTable holds axis and layer in
 * move-letter order, and the reverse lookup searches through the forward one, so the two cannot
 * disagree.
 */
#include "MoveCodes.h"

#include <algorithm>

namespace quorvane
{

namespace
{
struct AxisLayer
{
    int32_t axis, layer;
};

constexpr AxisLayer moveTable[9] = {{0, 1},  {0, -1}, {1, 1}, {1, -1}, {2, 1},
                                    {2, -1}, {0, 0},  {1, 0}, {2, 0}};
} // namespace

Twist moveIndexToTwist(int code) noexcept
{
    // Only the letter is clamped; the turn's direction below comes from the unclamped code.
    const int letter = std::min(std::max(code, 0), numMoveCodes - 1) / 2;
    const bool reverse = (code & 1) != 0;
    const auto& m = moveTable[letter];
    // Layer -1 (L, D, B) turns the opposite way for a plain move. Code 3 is L reversed: axis 0,
    // layer -1, dir -1.
    const int plainDir = m.layer == -1 ? 1 : -1;
    return {m.axis, m.layer, reverse ? -plainDir : plainDir};
}

int twistToMoveIndex(const Twist& t) noexcept
{
    for (int code = 0; code < numMoveCodes; ++code)
        if (moveIndexToTwist(code) == t)
            return code;
    return 0;
}

void twistName(const Twist& t, char out[8]) noexcept
{
    // The letters are sorted by axis, then layer -1, 0, 1: U is axis 1, layer 1, so index 5.
    const int index = std::min(std::max(3 * t.axis + t.layer + 1, 0), 8);
    int n = 0;
    out[n++] = "LMRDEUBSF"[index];
    const bool plain = t.layer < 0 ? t.dir > 0 : t.dir < 0;
    if (!plain)
    {
        out[n++] = (char)0xE2;
        out[n++] = (char)0x80;
        out[n++] = (char)0xB2;
    }
    out[n] = 0;
}

} // namespace quorvane

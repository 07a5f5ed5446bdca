#include "SeededTwistSequence.h"

#include "MoveCodes.h"

namespace quorvane
{

int SeededTwistSequence::nextPick() noexcept
{
    state = (state * 0x5DEECE66DULL + 11u) & 0xFFFFFFFFFFFFULL;
    const auto high = (uint64_t)(uint32_t)(state >> 16);
    return (int)((high * 12u) >> 32);
}

Twist SeededTwistSequence::next() noexcept
{
    for (;;)
    {
        // Picks 0..11 are the move codes of R, L, U, D, F and B; middle slices never come up.
        const Twist t = moveIndexToTwist(nextPick());
        if (t.axis == previousAxis && t.layer == previousLayer)
            continue;
        previousAxis = t.axis;
        previousLayer = t.layer;
        return t;
    }
}

} // namespace quorvane

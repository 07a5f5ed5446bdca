#pragma once

#include "CubeState.h"

namespace quorvane
{

// Move letters in move-code order: code = 2 * letter index + 1 for the reverse turn.
inline constexpr const char* moveLetters = "RLUDFBMES";
inline constexpr int numMoveCodes = 18;
inline constexpr int restMove = -1;

// Codes below 0 clamp to R; codes above 17 clamp to S, keeping their own parity for the reverse turn.
Twist moveIndexToTwist(int code) noexcept;

// First code 0..17 matching the twist exactly; 0 when none does.
int twistToMoveIndex(const Twist& t) noexcept;

// Printed name in solvers' notation, the reverse mark being U+2032; always 0-terminated.
void twistName(const Twist& t, char out[8]) noexcept;

inline Twist inverseTwist(const Twist& t) noexcept
{
    return {t.axis, t.layer, -t.dir};
}

} // namespace quorvane

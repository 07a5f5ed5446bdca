#pragma once

#include "CubeState.h"

#include <cstddef>
#include <cstdint>

namespace quorvane
{

// 32-bit FNV-1a over the given bytes.
uint32_t fnv1a(const char* bytes, std::size_t length) noexcept;

// The cube mapping's own hash of exactly 54 sticker characters, taken from the last to the first.
uint32_t stickerHash(const char* stickers) noexcept;

// Room after the 54 sticker characters for the longest stream label ("|studio", "|colour", ...).
inline constexpr int stickerLabelRoom = 8;
inline constexpr int stickerBufferSize = CubeState::numStickers + stickerLabelRoom;

// Writes the label after the 54 sticker characters in the buffer (which must have stickerLabelRoom
// bytes to spare) and returns fnv1a of sticker characters plus label: the seed of that label's stream.
uint32_t labelledStreamSeed(char* stickerBuffer, const char* label) noexcept;

// Floor of x + 0.5, the rounding used by every derived amount.
int roundHalfUp(double x) noexcept;

// Floor of r * n: picks an entry of an n-entry table from a draw in [0, 1).
int pickIndex(double r, int n) noexcept;

} // namespace quorvane

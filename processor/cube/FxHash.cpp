/*
 * Supplies the hashes that seed the cube's random streams and the rounding and table picks applied
 * to their draws.
 */
#include "FxHash.h"

#include <cmath>
#include <cstring>

namespace quorvane
{

uint32_t fnv1a(const char* bytes, std::size_t length) noexcept
{
    uint32_t h = 0x811C9DC5u;
    for (std::size_t i = 0; i < length; ++i)
    {
        // The unsigned cast keeps a byte above 127 from being sign-extended into the upper bits.
        h ^= (uint32_t)(unsigned char)bytes[i];
        h *= 16777619u;
    }
    return h;
}

uint32_t stickerHash(const char* stickers) noexcept
{
    uint32_t h = 0x9747B28Cu;
    for (int i = CubeState::numStickers - 1; i >= 0; --i)
    {
        h = (h ^ (uint32_t)(unsigned char)stickers[i]) * 0x5BD1E995u;
        h ^= h >> 13;
    }
    h ^= h >> 15;
    h *= 0x27D4EB2Fu;
    h ^= h >> 16;
    return h;
}

uint32_t labelledStreamSeed(char* stickerBuffer, const char* label) noexcept
{
    const std::size_t length = std::strlen(label);
    // The label is copied without its terminator and overwrites an earlier one, so one buffer
    // serves several labels in turn.
    std::memcpy(stickerBuffer + CubeState::numStickers, label, length);
    return fnv1a(stickerBuffer, (std::size_t)CubeState::numStickers + length);
}

int roundHalfUp(double x) noexcept
{
    return (int)std::floor(x + 0.5);
}

int pickIndex(double r, int n) noexcept
{
    // A draw of 1.0 would give n, one past the table's end.
    return (int)std::floor(r * n);
}

} // namespace quorvane

#pragma once

#include <cstdint>

namespace quorvane
{

// The xorshift32 generator behind every pencil stroke: cheap, seedable and identical on every platform, so
// a drawing repeats exactly from frame to frame.
class SketchRandom
{
public:
    explicit constexpr SketchRandom(uint32_t initialState) noexcept : state(initialState) {}

    // Spreads small integer seeds (indices, hashes) over the whole state.
    static constexpr SketchRandom fromSeed(int seed) noexcept
    {
        return SketchRandom((uint32_t)seed * 0x9E3779B1u + 0x9E3779B9u);
    }

    constexpr uint32_t next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // In [0, 1].
    constexpr float unit() noexcept { return (float)(next() & 0xFFFFFFu) / 16777215.0f; }
    // In [-1, 1].
    constexpr float signedUnit() noexcept { return 2.0f * unit() - 1.0f; }

    constexpr uint32_t currentState() const noexcept { return state; }

private:
    uint32_t state;
};

} // namespace quorvane

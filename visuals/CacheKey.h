#pragma once

#include <cstdint>
#include <cstring>

namespace quorvane
{

// 64-bit FNV-1a-style mixing for the keys of the cube's kept pictures.
struct CacheKey
{
    uint64_t value = 0x14650fb0739d0383ull;

    void mix(int64_t x) noexcept { value = (value ^ (uint64_t)x) * 0x100000001b3ull; }

    // A float by its bits, so any change at all gives a new key.
    void mixBits(float v) noexcept
    {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        mix((int64_t)b);
    }
};

} // namespace quorvane

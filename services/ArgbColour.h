#pragma once

#include <cstdint>

namespace quorvane::services
{

// A colour as 0xAARRGGBB, for data the services and presets read (feed entries, packs) without the
// graphics module; the UI turns it into a juce::Colour. Default-constructed = transparent black.
struct ArgbColour
{
    std::uint32_t argb = 0;

    friend bool operator==(ArgbColour a, ArgbColour b) noexcept { return a.argb == b.argb; }
    friend bool operator!=(ArgbColour a, ArgbColour b) noexcept { return a.argb != b.argb; }
};

// The opaque colour of the low 24 bits, 0xRRGGBB.
constexpr ArgbColour opaqueRgb(std::uint32_t rgb) noexcept
{
    return {0xff000000u | (rgb & 0xffffffu)};
}

} // namespace quorvane::services

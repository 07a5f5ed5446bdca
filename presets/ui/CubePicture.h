#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::packs
{

// Cubes are drawn at most 360 canvas pixels wide; a larger picture is no cube picture.
inline constexpr int maxCubePictureSide = 2048;

// The picture in the bytes when they are one whole PNG of at most 2048 pixels a side; a null image
// otherwise. The size is read from the header before the decoder sees the bytes, since JUCE's PNG
// reader allocates the whole bitmap from the header alone: a hundred bytes could ask for gigabytes.
juce::Image decodeCubePicture(const void* data, size_t size);
juce::Image decodeCubePicture(const juce::MemoryBlock& bytes);

} // namespace quorvane::packs

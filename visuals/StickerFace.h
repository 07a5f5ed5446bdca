#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quorvane
{

// One visible sticker of the last paint, in view pixels: the input of every cube renderer and of the hit
// test.
struct StickerFace
{
    juce::Path cellPath;    // the whole cubie face (half-size 0.5); hit-testing and the cube body
    juce::Path stickerPath; // the sticker, inset to half-size 0.43
    std::array<juce::Point<float>, 4> cellCorners;
    std::array<juce::Point<float>, 4> stickerCorners;
    double depth = 0.0; // sum of the view-space z of the cell corners; larger is nearer
    int colour = 0;     // colour index 0 to 5
    float light = 0.0f; // lighting of the turned normal, 0 to 1
    float edgeLength = 0.0f;
    int stickerIndex = 0; // 0 to 53 in the view's cube
};

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <utility>

namespace quorvane
{

// The SKETCH pencil grain, rotated as drawPencilTexture rotates it, kept in device-pixel tiles per angle and
// filled back with a plain blit. A rotated image fill resamples every pixel it covers; a turning face is
// filled again on every frame of a twist, so the grain it passes over is resampled once and reused. The
// tiles sample the grain from their own corners rather than from where each span of a fill starts, so a
// fill from them differs from the direct one by a level here and there: for moving pictures only.
// Message thread only.
class PencilTextureTiles
{
public:
    // Fills area (component coordinates) like drawPencilTexture(g, area, opacity, angleDegrees), where g
    // draws with toDevice from the component into a device image. Tiles are dropped when key (the pixel
    // scale and offset, the theme) changes.
    void fill(juce::Graphics& g, const juce::AffineTransform& toDevice, uint64_t key, const juce::Path& area,
              float opacity, float angleDegrees);

    int tileCount() const noexcept { return (int)tiles.size(); }
    int tilesBuilt() const noexcept { return built; }
    uint64_t getKey() const noexcept { return currentKey; }

    static constexpr int tileSize = 32;
    // Beyond this many tiles (16 MB), every tile is dropped and the tiles needed are built again.
    static constexpr int maxTiles = 4096;

private:
    const juce::Image& tileAt(const juce::AffineTransform& toDevice, uint32_t angleBits, float angleDegrees,
                              int column, int row);

    // (angle bits, column and row packed) -> tile
    std::map<std::pair<uint32_t, int64_t>, juce::Image> tiles;
    juce::Image scratch;
    uint64_t currentKey = 0;
    int built = 0;
};

} // namespace quorvane

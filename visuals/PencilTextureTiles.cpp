/*
 * Fills an area with rotated pencil hatching by assembling cached device-pixel tiles into one
 * scratch picture and drawing that through the path. The fill first drops stale tiles, then asks
 * tileAt for each tile under the visible part, which renders only those not yet kept.
 */
#include "PencilTextureTiles.h"

#include "BoundedFill.h"
#include "ThemeDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
constexpr float degreesToRadians = 3.1415927f / 180.0f;

// The row goes through uint32_t so that a negative one does not spread its sign bits over the
// column.
int64_t packed(int column, int row) noexcept
{
    return ((int64_t)column << 32) ^ (int64_t)(uint32_t)row;
}
} // namespace

const juce::Image& PencilTextureTiles::tileAt(const juce::AffineTransform& toDevice, uint32_t angleBits,
                                              float angleDegrees, int column, int row)
{
    // The map key leaves out toDevice, so tiles stay right only if the caller passes fill a new
    // key whenever that transform's scale or offset changes.
    auto& tile = tiles[{angleBits, packed(column, row)}];
    if (tile.isNull())
    {
        tile = juce::Image(juce::Image::ARGB, tileSize, tileSize, true, juce::SoftwareImageType());
        juce::Graphics g(tile);
        // Moves the tile's device corner to the origin: column 2 shifts by -64.
        g.addTransform(toDevice.translated((float)(-column * tileSize), (float)(-row * tileSize)));
        g.setFillType(juce::FillType(pencilHatchTexture(),
                                     juce::AffineTransform::rotation(angleDegrees * degreesToRadians)));
        g.fillAll();
        ++built;
    }
    return tile;
}

void PencilTextureTiles::fill(juce::Graphics& g, const juce::AffineTransform& toDevice, uint64_t key,
                              const juce::Path& area, float opacity, float angleDegrees)
{
    if (opacity <= 0.005f)
        return;
    // Checked once, before any tile is fetched, so a single fill may pass the limit but never
    // loses tiles halfway.
    if (key != currentKey || (int)tiles.size() > maxTiles)
    {
        tiles.clear();
        currentKey = key;
    }
    const auto reach = area.getBoundsTransformed(toDevice)
                           .getIntersection(g.getClipBounds().toFloat().transformedBy(toDevice))
                           .getSmallestIntegerContainer();
    // The scratch picture only grows, and is not cleared because the loop below writes every pixel
    // of reach.
    if (reach.isEmpty())
        return;

    // The tiles under the area, copied into one picture of its device bounds.
    if (scratch.getWidth() < reach.getWidth() || scratch.getHeight() < reach.getHeight())
        scratch =
            juce::Image(juce::Image::ARGB, std::max(reach.getWidth(), scratch.getWidth()),
                        std::max(reach.getHeight(), scratch.getHeight()), false, juce::SoftwareImageType());
    uint32_t angleBits;
    std::memcpy(&angleBits, &angleDegrees, sizeof angleBits);
    // Plain division would put pixel -1 in tile 0; flooring puts it in tile -1, which covers -32
    // to -1.
    const auto floorDiv = [](int v) { return (int)std::floor((double)v / tileSize); };
    {
        juce::Image::BitmapData to(scratch, juce::Image::BitmapData::writeOnly);
        for (int row = floorDiv(reach.getY()); row <= floorDiv(reach.getBottom() - 1); ++row)
            for (int column = floorDiv(reach.getX()); column <= floorDiv(reach.getRight() - 1); ++column)
            {
                const juce::Rectangle<int> cell{column * tileSize, row * tileSize, tileSize, tileSize};
                const auto part = cell.getIntersection(reach);
                const juce::Image::BitmapData from(tileAt(toDevice, angleBits, angleDegrees, column, row),
                                                   juce::Image::BitmapData::readOnly);
                for (int y = part.getY(); y < part.getBottom(); ++y)
                    std::memcpy(to.getPixelPointer(part.getX() - reach.getX(), y - reach.getY()),
                                from.getPixelPointer(part.getX() - cell.getX(), y - cell.getY()),
                                (size_t)part.getWidth() * (size_t)from.pixelStride);
            }
    }

    juce::Graphics::ScopedSaveState saved(g);
    // A whole-pixel translation on the device: low quality keeps the fill a blit despite rounding errors.
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    // The inverse cancels the toDevice that g applies, leaving only the move to reach's corner.
    g.setFillType(
        juce::FillType(scratch, juce::AffineTransform::translation((float)reach.getX(), (float)reach.getY())
                                    .followedBy(toDevice.inverted())));
    // Has to follow setFillType, which replaces the fill together with its opacity.
    g.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    fillPathInItsBounds(g, area);
}

} // namespace quorvane

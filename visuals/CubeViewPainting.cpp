#include "CacheKey.h"
#include "CubeView.h"

#include "visuals/DevicePlacement.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
constexpr juce::uint32 plainCellColour = 0xff030304;
constexpr juce::uint32 vectorCellColour = 0xff020403;
constexpr int vectorGridSpacing = 40;
constexpr int scanlineSpacing = 4;

int64_t quarterPixel(float v) noexcept
{
    return (int64_t)(int32_t)std::nearbyint(4.0 * (double)v); // half to even
}

juce::Colour stickerColour(int colour) noexcept
{
    return themeColour(5 + juce::jlimit(0, 5, colour));
}

// The device pixels (image pixels, within w x h) that an area of the view covers, with a pixel to spare.
juce::Rectangle<int> deviceArea(const DevicePlacement& placement, juce::Rectangle<float> area, int w, int h)
{
    const auto rows = placement.rows(area.getY(), area.getBottom(), h);
    const int left =
        std::clamp((int)std::floor(area.getX() * placement.scale + placement.offset.x) - 1, 0, w);
    const int right =
        std::clamp((int)std::ceil(area.getRight() * placement.scale + placement.offset.x) + 1, 0, w);
    return {left, rows.getStart(), std::max(right - left, 0), rows.getLength()};
}

} // namespace

void CubeView::paint(juce::Graphics& g)
{
    buildFaces();
    const int theme = currentThemeIndex;

    if (theme == themeRetro || theme == themeSketch)
    {
        drawCachedPicture(g, theme);
        if (theme == themeRetro)
            drawRetroClock(g);
        return;
    }

    if (theme == themeThrowed)
    {
        drawBackdrop(g, true, false);
        drawThrowedCube(g);
        return;
    }

    // A resting cube looks the same from frame to frame: once a frame repeats the last one's geometry, the
    // picture is kept and blitted until something moves.
    if (!twisting)
    {
        const auto placement = DevicePlacement::of(g);
        const uint64_t key = pictureKey(placement);
        if (key == restingKey && restingImage.isValid())
        {
            placement.drawImage(g, restingImage);
            return;
        }
        if (key == lastFrameKey)
        {
            restingImage = placement.makeImage(getWidth(), getHeight());
            {
                juce::Graphics picture(restingImage);
                picture.addTransform(placement.toImage());
                drawThemedCube(picture, theme);
            }
            restingKey = key;
            placement.drawImage(g, restingImage);
            return;
        }
        lastFrameKey = key;
    }
    else
    {
        lastFrameKey = 0;
    }
    drawThemedCube(g, theme);
}

void CubeView::drawThemedCube(juce::Graphics& g, int theme)
{
    const bool glow = theme != themeSlate && theme != themeSession;
    if (theme == themeVector)
    {
        drawBackdrop(g, glow, true);
        drawVectorCube(g);
        return;
    }
    if (glow)
        drawBackdrop(g, true, false);
    drawPlainCube(g);
}

uint64_t CubeView::pictureKey(const DevicePlacement& placement) const
{
    CacheKey key;
    key.mix(getWidth());
    key.mix(getHeight());
    key.mix((int64_t)placement.key());
    key.mix((int64_t)(uint32_t)themeChangeCount);
    for (const auto& face : faces)
    {
        key.mix(face.colour);
        key.mix(quarterPixel(face.stickerCorners[0].x));
        key.mix(quarterPixel(face.stickerCorners[0].y));
        key.mix(quarterPixel(face.stickerCorners[2].x));
    }
    return key.value;
}

void CubeView::paintBackdropGlow(juce::Graphics& g) const
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setGradientFill(juce::ColourGradient(themeColour(0).withAlpha(0.28f), w / 2.0f, h / 2.0f,
                                           uiColour(0).withAlpha(0.0f), w / 2.0f, 0.0f, true));
    g.fillRect(0.0f, 0.0f, w, h);
}

void CubeView::paintVectorGrid(juce::Graphics& g) const
{
    const int w = getWidth(), h = getHeight();
    g.setColour(themeColour(0).withAlpha(0.06f));
    for (int x = vectorGridSpacing; x < w; x += vectorGridSpacing)
        g.fillRect(x, 0, 1, h);
    for (int y = vectorGridSpacing; y < h; y += vectorGridSpacing)
        g.fillRect(0, y, w, 1);
}

// A radial gradient costs far more per pixel than a blit, so the glow (and VECTOR's grid under the cube) is
// kept as a picture at device resolution, redrawn when the size, pixel scale or theme changes.
void CubeView::drawBackdrop(juce::Graphics& g, bool withGlow, bool withGrid)
{
    const int w = getWidth(), h = getHeight();
    const auto placement = DevicePlacement::of(g);
    CacheKey key;
    key.mix(w);
    key.mix(h);
    key.mix((int64_t)placement.key());
    key.mix((int64_t)(uint32_t)themeChangeCount);
    key.mix((withGlow ? 1 : 0) + (withGrid ? 2 : 0));
    if (backdropImage.isNull() || key.value != backdropKey)
    {
        backdropImage = placement.makeImage(w, h);
        juce::Graphics backdrop(backdropImage);
        backdrop.addTransform(placement.toImage());
        if (withGlow)
            paintBackdropGlow(backdrop);
        if (withGrid)
            paintVectorGrid(backdrop);
        backdropKey = key.value;
    }
    placement.drawImage(g, backdropImage);
}

void CubeView::drawPlainCube(juce::Graphics& g, const CubePicturePart& part)
{
    const juce::PathStrokeType rim(1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto rimColour = juce::Colours::white.withAlpha(0.12f);
    for (const auto& face : faces)
    {
        if (!part.draws(face))
            continue;
        g.setColour(juce::Colour(plainCellColour));
        g.fillPath(face.cellPath);
        const auto sticker = face.stickerPath.createPathWithRoundedCorners(5.0f);
        g.setColour(stickerColour(face.colour).withMultipliedBrightness(0.45f + 0.65f * face.light));
        g.fillPath(sticker);
        g.setColour(rimColour);
        g.strokePath(sticker, rim);
    }
}

// Neon outlines over the grid (drawn with the backdrop), under dark scanlines.
void CubeView::drawVectorCube(juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    if (scanlineSize != juce::Point<int>(w, h))
    {
        scanlineSize = {w, h};
        scanlines.clear();
        for (int y = 0; y < h; y += scanlineSpacing)
            scanlines.addWithoutMerging({0, y, w, 2});
    }

    const juce::PathStrokeType wideGlow(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType glow(2.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType line(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType stickerLine(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    const auto accent = themeColour(0), second = themeColour(1);
    for (const auto& face : faces)
    {
        g.setColour(juce::Colour(vectorCellColour));
        g.fillPath(face.cellPath);
        const auto sticker = face.stickerPath.createPathWithRoundedCorners(3.0f);
        const auto colour = stickerColour(face.colour);
        g.setColour(colour.withAlpha(0.1f + 0.16f * face.light));
        g.fillPath(sticker);
        g.setColour(accent.withAlpha((juce::uint8)26));
        g.strokePath(face.cellPath, wideGlow);
        g.setColour(accent.withAlpha((juce::uint8)102));
        g.strokePath(face.cellPath, glow);
        g.setColour(second.withAlpha(0.55f + 0.45f * face.light));
        g.strokePath(face.cellPath, line);
        g.setColour(colour.withAlpha(0.35f + 0.3f * face.light));
        g.strokePath(sticker, stickerLine);
    }

    g.setColour(juce::Colour(0x38000000u));
    g.fillRectList(scanlines);
}

// RETRO and SKETCH are costly to draw, so they are drawn once into an image at device resolution and reused
// while size, pixel scale, theme and face geometry (to a quarter pixel) stay the same.
void CubeView::drawCachedPicture(juce::Graphics& g, int theme)
{
    const auto placement = DevicePlacement::of(g);
    const uint64_t key = pictureKey(placement);
    // A moving frame's picture is not the exact drawing of its faces: it is never kept for another frame.
    if (key != cubeCacheKey || cubeCache.isNull() || cubeCacheApproximate)
    {
        // Redrawn on every frame of a twist: the image is kept rather than made anew.
        const bool kept =
            cubeCache.isValid() && cubeCache.getBounds() == placement.imageBounds(getWidth(), getHeight());
        if (!kept)
            cubeCache = placement.makeImage(getWidth(), getHeight());
        if (twisting)
        {
            drawTwistFrame(theme, placement, kept);
        }
        else
        {
            if (kept)
                cubeCache.clear(cubeCache.getBounds());
            juce::Graphics picture(cubeCache);
            picture.addTransform(placement.toImage());
            drawCachedPictureInto(picture, theme, {});
            cubeCacheApproximate = false;
            twistRows.clear();
            twistRowsKey = 0; // a whole picture, not the base with redrawn rows
        }
        cubeCacheKey = key;
    }

    placement.drawImage(g, cubeCache);
}

void CubeView::drawCachedPictureInto(juce::Graphics& picture, int theme, const CubePicturePart& part)
{
    if (theme == themeRetro)
        drawRetroCube(picture, part);
    else
        drawSketchCube(picture, part);
}

bool CubeView::isTurning(const StickerFace& face) const noexcept
{
    return face.stickerIndex >= 0 && face.stickerIndex < CubeState::numStickers &&
           inTwistingLayer(cube.stickers[(size_t)face.stickerIndex]);
}

bool CubeView::isMovingFrame() const
{
    return twisting && clock() - twistStart < twistDuration;
}

juce::Rectangle<float> CubeView::faceReach(const StickerFace& face, int theme)
{
    const auto cell = face.cellPath.getBounds();
    if (theme != themeSketch)
        return cell.expanded(4.0f); // the rim
    // SKETCH: corners jittered by up to 0.05 of the edge, pencil strokes running up to 4 pixels past them
    // with a few pixels of bend and thickness, and the glint, up to 0.44 of the edge from the sticker's
    // middle.
    const float L = face.edgeLength;
    const auto middle = (face.stickerCorners[0] + face.stickerCorners[2]) / 2.0f;
    const float glint = 0.44f * L + 2.0f;
    return cell.expanded(0.1f * L + 10.0f)
        .getUnion({middle.x - glint, middle.y - glint, 2.0f * glint, 2.0f * glint});
}

// Every face outside the turning layer, where it lies and how it is lit: what the picture of the still
// cube shows.
void CubeView::mixStillFaces(CacheKey& key) const noexcept
{
    for (const auto& face : faces)
    {
        if (isTurning(face))
            continue;
        key.mix(face.stickerIndex);
        key.mix(face.colour);
        key.mixBits(face.light);
        for (size_t k = 0; k < 4; ++k)
        {
            key.mixBits(face.cellCorners[k].x);
            key.mixBits(face.cellCorners[k].y);
            key.mixBits(face.stickerCorners[k].x);
            key.mixBits(face.stickerCorners[k].y);
        }
    }
}

// While a layer turns, the rest of the cube stands still: the picture without the turning layer is drawn once
// per twist, and each frame starts from it and redraws only the rows of pixels that the turning faces can
// reach, with every piece of the picture that reaches into them, in the usual order. Whole rows are redrawn
// so that every span is rasterised exactly as in a full drawing: the frame has the pixels of a full drawing.
void CubeView::drawTwistFrame(int theme, const DevicePlacement& placement, bool kept)
{
    const int w = cubeCache.getWidth(), h = cubeCache.getHeight();
    CacheKey key;
    key.mix(w);
    key.mix(h);
    key.mix((int64_t)placement.key());
    key.mix((int64_t)(uint32_t)themeChangeCount);
    key.mix(theme);
    mixStillFaces(key);
    if (twistBase.isNull() || twistBase.getWidth() != w || twistBase.getHeight() != h ||
        key.value != twistBaseKey)
    {
        twistBase = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics base(twistBase);
        base.addTransform(placement.toImage());
        CubePicturePart still;
        still.drawsFace = [this](const StickerFace& face) { return !isTurning(face); };
        drawCachedPictureInto(base, theme, still);
        twistBaseKey = key.value;
        kept = false;
    }

    // The picture holds the base everywhere but in the rows the last frame redrew (when it is the last
    // frame's picture of the same base): only those rows go back to the base.
    {
        const juce::Image::BitmapData from(twistBase, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to(cubeCache, juce::Image::BitmapData::writeOnly);
        const auto restore = [&](int top, int bottom)
        {
            for (int y = top; y < bottom; ++y)
                std::memcpy(to.getLinePointer(y), from.getLinePointer(y),
                            (size_t)w * (size_t)from.pixelStride);
        };
        const auto restoreArea = [&](juce::Rectangle<int> area)
        {
            area = area.getIntersection({0, 0, w, h});
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memcpy(to.getPixelPointer(area.getX(), y), from.getPixelPointer(area.getX(), y),
                            (size_t)area.getWidth() * (size_t)from.pixelStride);
        };
        if (kept && twistRowsKey == twistBaseKey)
            for (const auto& band : twistRows)
                restoreArea(band);
        else
            restore(0, h);
    }
    twistRows.clear();
    twistRowsKey = twistBaseKey;

    const auto rows = [&](juce::Rectangle<float> reach)
    {
        const auto r = placement.rows(reach.getY(), reach.getBottom(), h);
        return juce::Rectangle<int>(0, r.getStart(), w, r.getLength());
    };
    const bool sketchMoving = theme == themeSketch && isMovingFrame();
    // Exact frames redraw whole rows: a SKETCH grain fill samples from where each span starts, and RETRO
    // measured faster so, its backdrop and overlay blits clipped to rows rather than to many areas.
    const bool byArea = sketchMoving;
    const auto reachOf = [&](const StickerFace& face)
    { return byArea ? deviceArea(placement, faceReach(face, theme), w, h) : rows(faceReach(face, theme)); };
    juce::RectangleList<int> bands;
    for (const auto& face : faces)
        if (isTurning(face))
            bands.add(reachOf(face));
    cubeCacheApproximate = sketchMoving;
    if (bands.isEmpty())
        return;
    if (sketchMoving)
    {
        twistRows = bands;
        drawSketchMovingFrame(placement, bands);
        return;
    }
    for (const auto& band : bands)
        cubeCache.clear(band);
    twistRows = bands;

    juce::Graphics picture(cubeCache);
    picture.reduceClipRegion(bands);
    picture.addTransform(placement.toImage());
    CubePicturePart moving;
    moving.drawsFace = [&](const StickerFace& face)
    { return isTurning(face) || bands.intersectsRectangle(reachOf(face)); };
    const auto area = bands.getBounds().toFloat();
    const float scale = placement.scale;
    moving.area = {(area.getX() - placement.offset.x) / scale, (area.getY() - placement.offset.y) / scale,
                   area.getWidth() / scale, area.getHeight() / scale};
    drawCachedPictureInto(picture, theme, moving);
}

// A SKETCH frame while the layer turns: the base (the cube without the turning layer) stays, and over it go
// the turning faces, then each still face drawn after them that reaches into their areas, clipped to the part
// of its area that they reach; the pencil grain comes from kept tiles. Where such a still face's strokes run
// past its cell they are drawn a second time, and the grain is sampled from the tiles' corners: within a few
// levels of the full drawing, for a picture that is moving. The last frame of the twist is drawn in full.
void CubeView::drawSketchMovingFrame(const DevicePlacement& placement, juce::RectangleList<int> bands)
{
    const int w = cubeCache.getWidth(), h = cubeCache.getHeight();
    CacheKey tilesKey;
    tilesKey.mix(getWidth());
    tilesKey.mix(getHeight());
    tilesKey.mix((int64_t)placement.key());
    tilesKey.mix((int64_t)(uint32_t)themeChangeCount);
    const auto toDevice = placement.toImage();
    CubePicturePart part;
    part.pencilFill = [&](juce::Graphics& g, const juce::Path& area, float opacity, float angle)
    { pencilTiles.fill(g, toDevice, tilesKey.value, area, opacity, angle); };

    juce::Graphics picture(cubeCache);
    picture.addTransform(toDevice);
    const auto reach = bands.getBounds();
    bool afterTurning = false;
    for (const auto& face : faces)
    {
        if (isTurning(face))
        {
            drawSketchFace(picture, face, part);
            afterTurning = true;
            continue;
        }
        if (!afterTurning)
            continue;
        const auto area = deviceArea(placement, faceReach(face, themeSketch), w, h);
        if (!bands.intersects(area))
            continue;
        // One rectangle keeps the clip cheap; the next frame puts all of it back from the base.
        const auto clip = area.getIntersection(reach);
        twistRows.add(clip);
        juce::Graphics clipped(cubeCache);
        clipped.reduceClipRegion(clip);
        clipped.addTransform(toDevice);
        drawSketchFace(clipped, face, part);
    }
}

} // namespace quorvane

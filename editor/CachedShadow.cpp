/*
 * Draws the blurred shadow of a path from a white mask image that is kept between calls together
 * with the path, radius, offset and scale it was made for. A call whose values differ from those
 * rebuilds the mask first. A new colour alone does not, since the colour is applied only when the
 * mask is drawn.
 */
#include "CachedShadow.h"

namespace quorvane
{

void CachedShadow::draw(juce::Graphics& g, const juce::Path& path, juce::Colour colour, int radius,
                        juce::Point<int> offset)
{
    if (radius <= 0 || colour.getAlpha() == 0)
        return;

    // Kept in device pixels, so that tinting it is a plain blit rather than a resampled image fill.
    const float scale = juce::jmax(0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (!mask.isValid() || radius != shapeRadius || offset != shapeOffset || scale != shapeScale ||
        path != shape)
    {
        shape = path;
        shapeRadius = radius;
        shapeOffset = offset;
        shapeScale = scale;
        const auto logical = (path.getBounds().getSmallestIntegerContainer() + offset).expanded(radius + 1);
        area = (logical.toFloat() * scale).getSmallestIntegerContainer();
        // Dropped before the size check, so that the early return leaves no mask of the old shape
        // behind.
        mask = {};

        if (area.getWidth() <= 2 || area.getHeight() <= 2)
            return;

        mask = juce::Image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics maskGraphics(mask);
        // Scaling comes first because area is in device pixels: at scale 2 with area.getX() at 20,
        // path x 15 becomes 30, then mask x 10.
        const auto toMask =
            juce::AffineTransform::scale(scale).translated((float)-area.getX(), (float)-area.getY());
        juce::Path scaled(path);
        scaled.applyTransform(toMask);
        const auto scaledOffset = (offset.toFloat() * scale).roundToInt();
        juce::DropShadow(juce::Colours::white, juce::jmax(1, juce::roundToInt((float)radius * scale)),
                         scaledOffset)
            .drawForPath(maskGraphics, scaled);
    }

    if (!mask.isValid())
        return;

    juce::Graphics::ScopedSaveState unscaled(g);
    // Undoes the context's scale, so that one mask pixel covers one device pixel and area's
    // position fits as it is.
    g.addTransform(juce::AffineTransform::scale(1.0f / scale));
    g.setColour(colour);
    g.drawImageAt(mask, area.getX(), area.getY(), true);
}

} // namespace quorvane

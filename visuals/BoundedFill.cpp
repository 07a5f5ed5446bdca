#include "BoundedFill.h"

#include "SoftwareRendererState.h"

#include "KeptShape.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

bool plainCalls = false; // tests only
} // namespace

void boundedFillsOffForTesting(bool off) noexcept
{
    plainCalls = off;
}

void fillPathInItsBounds(juce::Graphics& g, const juce::Path& path)
{
    auto* software =
        plainCalls ? nullptr : dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
    {
        g.fillPath(path);
        return;
    }
    auto& state = softwareRendererState(*software);
    if (state.clip == nullptr || path.isEmpty())
        return;
    // The whole-pixel runs of a colour, a linear gradient or an untransformed picture are blended four at a
    // time, with the same steps and the same table.
    if (KeptShape::fillRuns(g, path))
        return;
    // SavedStateBase::fillPath, but for the table's bounds: a pixel wider all round than the path's, so no
    // edge point is clamped at the table's sides that would not be clamped at the clip's.
    const auto t = state.transform.getTransformWith({});
    const auto clipBounds = state.clip->getClipBounds();
    const auto reach = path.getBoundsTransformed(t).getSmallestIntegerContainer();
    if (!reach.intersects(clipBounds))
        return;
    state.fillShape(
        *new SavedState::EdgeTableRegionType(reach.expanded(1).getIntersection(clipBounds), path, t), false);
}

void strokePathInItsBounds(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type)
{
    // A stroke reaches at most half its width past the path, or a few widths at a mitred corner: one that
    // cannot reach the clip needs no outline.
    auto* software =
        plainCalls ? nullptr : dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software != nullptr)
    {
        const auto& state = softwareRendererState(*software);
        if (state.clip == nullptr)
            return;
        const auto t = state.transform.getTransformWith({});
        const float reach = 4.0f * type.getStrokeThickness() * std::sqrt(std::abs(t.getDeterminant())) + 2.0f;
        if (!path.getBoundsTransformed(t).expanded(reach).intersects(state.clip->getClipBounds().toFloat()))
            return;
    }
    juce::Path outline;
    type.createStrokedPath(outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillPathInItsBounds(g, outline);
}

void drawLineInItsBounds(juce::Graphics& g, juce::Line<float> line, float thickness)
{
    juce::Path outline;
    outline.addLineSegment(line, thickness);
    fillPathInItsBounds(g, outline);
}

void reduceClipToPathInItsBounds(juce::Graphics& g, const juce::Path& path)
{
    auto* software =
        plainCalls ? nullptr : dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software != nullptr && !path.isEmpty())
    {
        // Without a rotation a rectangle clip stays whole device pixels. Two device pixels of room keep the
        // path's table free of clamped points, whatever rounding the rectangle's corners meet.
        const auto& transform = softwareRendererState(*software).transform;
        if (!transform.isRotated)
        {
            const auto& m = transform.complexTransform;
            const float scale =
                transform.isOnlyTranslated ? 1.0f : std::min(std::abs(m.mat00), std::abs(m.mat11));
            if (scale > 0.0f)
                g.reduceClipRegion(path.getBounds().expanded(2.0f / scale).getSmallestIntegerContainer());
        }
    }
    g.reduceClipRegion(path);
}

} // namespace quorvane

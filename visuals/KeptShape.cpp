#include "KeptShape.h"

namespace quorvane
{

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The software renderer keeps its state stack to itself; a member pointer named through a derived class
// reaches it without touching the renderer.
struct SoftwareState : juce::LowLevelGraphicsSoftwareRenderer
{
    static SavedState& of(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        auto& stack = renderer.*(&SoftwareState::stack);
        return *stack;
    }
};

bool fillAfresh = false; // tests only
} // namespace

void KeptShape::fillAfreshForTesting(bool afresh) noexcept
{
    fillAfresh = afresh;
}

void KeptShape::fill(juce::Graphics& g, const juce::Path& p)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr || fillAfresh)
    {
        g.fillPath(p);
        return;
    }
    auto& state = SoftwareState::of(*software);
    if (state.clip == nullptr || p.isEmpty())
        return;
    if (!state.fillType.isColour())
    {
        g.fillPath(p);
        return;
    }

    // What SavedStateBase::fillPath builds: the table over the clip's bounds, under the device transform.
    const auto t = state.transform.getTransformWith({});
    const auto bounds = state.clip->getClipBounds();
    if (!built || bounds != clipBounds || t != transform || !(p == path))
    {
        path = p;
        transform = t;
        clipBounds = bounds;
        visible = p.getBoundsTransformed(t).getSmallestIntegerContainer().intersects(bounds);
        table.reset();
        if (visible)
            table.emplace(bounds, p, t);
        built = true;
        ++buildCount;
    }
    if (!visible)
        return;

    // A clip of one rectangle is the table's own bounds and leaves it as it is: fill it straight, as
    // fillShape would after clipping a copy. Any other clip goes through fillShape on a copy.
    using ListRegion = SavedState::RectangleListRegionType;
    if (const auto* list = dynamic_cast<const ListRegion*>(state.clip.get());
        list != nullptr && list->clip.getNumRectangles() == 1)
    {
        state.fillWithSolidColour(*table, state.fillType.colour.getPixelARGB(), false);
        return;
    }
    state.fillShape(*new SavedState::EdgeTableRegionType(*table), false);
}

} // namespace quorvane

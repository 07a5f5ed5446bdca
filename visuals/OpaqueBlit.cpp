#include "OpaqueBlit.h"

#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

// The software renderer keeps its state to itself; a member pointer named through a derived class reads it
// without touching the renderer.
struct SoftwareState : juce::LowLevelGraphicsSoftwareRenderer
{
    static State& of(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        return *(renderer.*(&SoftwareState::stack));
    }
};
bool blitsAllowed = true;
} // namespace

void allowOpaqueBlitsForTesting(bool allowed)
{
    blitsAllowed = allowed;
}

bool blitOpaquePicture(juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (!blitsAllowed || software == nullptr || picture.getFormat() != juce::Image::ARGB)
        return false;
    auto& state = SoftwareState::of(*software);
    if (state.clip == nullptr)
        return true; // nothing left to draw into
    auto* rectangles = dynamic_cast<RectangleClip*>(state.clip.get());
    if (rectangles == nullptr || state.image.getFormat() != juce::Image::ARGB ||
        state.fillType.colour.getAlpha() != 0xff)
        return false;

    // Where JUCE's renderer takes the transform for a translation, and how it rounds that.
    const auto t = state.transform.getTransformWith(transform);
    constexpr float error = 0.002f;
    if (std::abs(t.mat01) >= error || std::abs(t.mat10) >= error || std::abs(t.mat00 - 1.0f) >= error ||
        std::abs(t.mat11 - 1.0f) >= error || !std::isfinite(t.mat02) || !std::isfinite(t.mat12) ||
        std::abs(t.mat02) > 1.0e6f || std::abs(t.mat12) > 1.0e6f)
        return false;
    const int tx = ((int)(t.mat02 * 256.0f) + 128) >> 8, ty = ((int)(t.mat12 * 256.0f) + 128) >> 8;

    const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest(state.image, juce::Image::BitmapData::readWrite);
    if (src.pixelStride != 4 || dest.pixelStride != 4)
        return false;
    const auto area = juce::Rectangle<int>(tx, ty, picture.getWidth(), picture.getHeight())
                          .getIntersection(state.image.getBounds());
    for (const auto& clip : rectangles->clip)
    {
        const auto r = clip.getIntersection(area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            std::memcpy(dest.getPixelPointer(r.getX(), y), src.getPixelPointer(r.getX() - tx, y - ty),
                        (size_t)r.getWidth() * 4);
    }
    return true;
}

} // namespace quorvane

#include "DevicePlacement.h"

#include "OpaqueBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane
{

namespace
{
// The software renderer keeps its transform to itself; a member pointer named through a derived class reads
// it without touching the renderer.
struct SoftwareTransform : juce::LowLevelGraphicsSoftwareRenderer
{
    static juce::AffineTransform of(juce::LowLevelGraphicsSoftwareRenderer& renderer)
    {
        auto& stack = renderer.*(&SoftwareTransform::stack);
        return stack->transform.getTransform();
    }
};

uint32_t bitsOf(float v) noexcept
{
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

DevicePlacement DevicePlacement::of(juce::Graphics& g)
{
    DevicePlacement p;
    p.scale = std::max(g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
        return p;
    const auto t = SoftwareTransform::of(*software);
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || t.mat00 != t.mat11 || !(t.mat00 >= 1.0f && t.mat00 <= 8.0f) ||
        !std::isfinite(t.mat02) || !std::isfinite(t.mat12))
        return p;
    p.scale = t.mat00;
    p.offset = {t.mat02 - std::floor(t.mat02), t.mat12 - std::floor(t.mat12)};
    // Within a 256th of a pixel the offset is none: JUCE blits such a translation straight.
    if (p.offset.x < 1.0f / 256.0f || p.offset.x > 255.0f / 256.0f)
        p.offset.x = 0.0f;
    if (p.offset.y < 1.0f / 256.0f || p.offset.y > 255.0f / 256.0f)
        p.offset.y = 0.0f;
    p.aligned = true;
    return p;
}

juce::Rectangle<int> DevicePlacement::imageBounds(int w, int h) const
{
    const auto extent = [this](int n, float o)
    { return o == 0.0f ? juce::roundToInt((float)n * scale) : (int)std::ceil((float)n * scale + o); };
    return {std::max(extent(w, offset.x), 1), std::max(extent(h, offset.y), 1)};
}

juce::Image DevicePlacement::makeImage(int w, int h) const
{
    const auto bounds = imageBounds(w, h);
    return juce::Image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
}

juce::AffineTransform DevicePlacement::toImage() const
{
    return juce::AffineTransform::scale(scale).translated(offset);
}

void DevicePlacement::drawImage(juce::Graphics& g, const juce::Image& image) const
{
    const auto back = juce::AffineTransform::translation(-offset.x, -offset.y).scaled(1.0f / scale);
    if (!aligned)
    {
        g.drawImageTransformed(image, back);
        return;
    }
    // The transform back is a whole-pixel translation on the device: low quality keeps a rounding error
    // of the inverse scale from turning the blit into a resampled draw.
    if (blitTranslucentPicture(g, image, back))
        return;
    juce::Graphics::ScopedSaveState saved(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, back);
}

uint64_t DevicePlacement::key() const
{
    // Whether the placement is aligned does not change the picture, only how it goes back.
    uint64_t key = 0xcbf29ce484222325ull;
    for (const uint32_t x : {bitsOf(scale), bitsOf(offset.x), bitsOf(offset.y)})
        key = (key ^ x) * 0x100000001b3ull;
    return key;
}

juce::Range<int> DevicePlacement::rows(float y, float bottom, int imageHeight) const
{
    const int top = std::clamp((int)std::floor(y * scale + offset.y) - 1, 0, imageHeight);
    const int end = std::clamp((int)std::ceil(bottom * scale + offset.y) + 1, 0, imageHeight);
    return {top, std::max(top, end)};
}

} // namespace quorvane

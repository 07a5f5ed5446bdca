#include "KeptShape.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// PixelARGB::blend of one colour over a run of ARGB pixels, four at a time where SSE2 is there. The same
// integer steps per channel: (d * (256 - alpha)) >> 8 added to the colour and clamped at 255.
void blendRun(uint32_t* dest, juce::PixelARGB colour, int width) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const uint32_t even = colour.getEvenBytes(), odd = colour.getOddBytes();
    const auto alpha = _mm_set1_epi16((short)(0x100 - (odd >> 16)));
    const auto evenColour = _mm_set1_epi32((int)even), oddColour = _mm_set1_epi32((int)odd);
    const auto low = _mm_set1_epi32(0x00ff00ff), top = _mm_set1_epi16(0xff);
    for (; i + 4 <= width; i += 4)
    {
        const auto d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        auto rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), alpha), 8);
        auto ag = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), low), alpha), 8);
        rb = _mm_min_epi16(_mm_add_epi16(rb, evenColour), top);
        ag = _mm_min_epi16(_mm_add_epi16(ag, oddColour), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(rb, _mm_slli_epi16(ag, 8)));
    }
#endif
    for (; i < width; ++i)
        reinterpret_cast<juce::PixelARGB*>(dest + i)->blend(colour);
}

void replaceRun(uint32_t* dest, juce::PixelARGB colour, int width) noexcept
{
    std::fill(dest, dest + width, (uint32_t)colour.getNativeARGB());
}

// The edge-table callbacks of JUCE's SolidColour<PixelARGB, false>, with its runs done by blendRun.
struct RunFill
{
    RunFill(const juce::Image::BitmapData& d, juce::PixelARGB c) : data(d), colour(c) {}

    void setEdgeTableYPos(int y) noexcept { line = data.getLinePointer(y); }
    juce::PixelARGB* pixel(int x) const noexcept { return reinterpret_cast<juce::PixelARGB*>(line + x * 4); }
    uint32_t* run(int x) const noexcept { return reinterpret_cast<uint32_t*>(line + x * 4); }
    void handleEdgeTablePixel(int x, int alphaLevel) const noexcept
    {
        pixel(x)->blend(colour, (juce::uint32)alphaLevel);
    }
    void handleEdgeTablePixelFull(int x) const noexcept { pixel(x)->blend(colour); }
    void handleEdgeTableLine(int x, int width, int alphaLevel) const noexcept
    {
        auto p = colour;
        p.multiplyAlpha(alphaLevel);
        fillRun(x, width, p);
    }
    void handleEdgeTableLineFull(int x, int width) const noexcept { fillRun(x, width, colour); }
    void fillRun(int x, int width, juce::PixelARGB p) const noexcept
    {
        if (p.getAlpha() >= 0xff)
            replaceRun(run(x), p, width);
        else
            blendRun(run(x), p, width);
    }

    const juce::Image::BitmapData& data;
    juce::PixelARGB colour;
    juce::uint8* line = nullptr;
};

// What SoftwareRendererSavedState::fillWithSolidColour does with a table, for a clip of one rectangle that
// the table lies within (clipping it would leave it as it is).
void fillTable(SavedState& state, const juce::EdgeTable& table)
{
    const auto colour = state.fillType.colour.getPixelARGB();
    const juce::Image::BitmapData data(state.image, juce::Image::BitmapData::readWrite);
    if (data.pixelFormat != juce::Image::ARGB || data.pixelStride != 4)
    {
        state.fillWithSolidColour(table, colour, false);
        return;
    }
    RunFill fill(data, colour);
    table.iterate(fill);
}

bool singleRectangleClip(const SavedState& state)
{
    const auto* list = dynamic_cast<const SavedState::RectangleListRegionType*>(state.clip.get());
    return list != nullptr && list->clip.getNumRectangles() == 1;
}

// The software state a fill can go through, or nullptr where Graphics::fillPath must do it.
SavedState* fillState(juce::Graphics& g)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (software == nullptr)
        return nullptr;
    auto& state = SoftwareState::of(*software);
    if (state.clip != nullptr && !state.fillType.isColour())
        return nullptr;
    return &state;
}

// The rows and columns of the clip a path can reach, a pixel wider all round than its bounds: an edge table
// built over them holds, for every pixel there, what one built over the whole clip holds (its points never
// reach the edges, where the table clamps them), and nothing lies outside. It keeps a short curve's table to
// its own rows.
juce::Rectangle<int> tableBounds(const juce::Path& p, const juce::AffineTransform& t,
                                 juce::Rectangle<int> clip)
{
    return p.getBoundsTransformed(t).getSmallestIntegerContainer().expanded(1).getIntersection(clip);
}

bool fillAfresh = false; // tests only
} // namespace

void KeptShape::fillAfreshForTesting(bool afresh) noexcept
{
    fillAfresh = afresh;
}

void KeptShape::fillOnce(juce::Graphics& g, const juce::Path& p)
{
    auto* state = fillAfresh ? nullptr : fillState(g);
    if (state == nullptr)
    {
        g.fillPath(p);
        return;
    }
    if (state->clip == nullptr || p.isEmpty())
        return;
    const auto t = state->transform.getTransformWith({});
    const auto bounds = state->clip->getClipBounds();
    if (!p.getBoundsTransformed(t).getSmallestIntegerContainer().intersects(bounds))
        return;
    if (!singleRectangleClip(*state))
    {
        state->fillShape(*new SavedState::EdgeTableRegionType(bounds, p, t), false);
        return;
    }
    fillTable(*state, juce::EdgeTable(tableBounds(p, t, bounds), p, t));
}

void KeptShape::fillRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    juce::Path p;
    p.addRoundedRectangle(r, cornerSize);
    fillOnce(g, p);
}

void KeptShape::drawRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                     float thickness)
{
    juce::Path p;
    p.addRoundedRectangle(r, cornerSize);
    strokeOnce(g, p, juce::PathStrokeType(thickness));
}

void KeptShape::strokeOnce(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type)
{
    juce::Path outline;
    type.createStrokedPath(outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    fillOnce(g, outline);
}

void KeptShape::fillAll(juce::Graphics& g)
{
    auto* state = fillAfresh ? nullptr : fillState(g);
    const auto* list = state == nullptr
                           ? nullptr
                           : dynamic_cast<const SavedState::RectangleListRegionType*>(state->clip.get());
    if (list == nullptr)
    {
        g.fillAll();
        return;
    }
    // fillAll covers the clip with whole pixels: an opaque colour replaces them, a translucent one is blended
    // onto each as JUCE's solid fill blends it.
    const juce::Image::BitmapData data(state->image, juce::Image::BitmapData::readWrite);
    if (data.pixelFormat != juce::Image::ARGB || data.pixelStride != 4)
    {
        g.fillAll();
        return;
    }
    const auto colour = state->fillType.colour.getPixelARGB();
    if (colour.getAlpha() == 0)
        return;
    const auto fillRun = colour.getAlpha() == 0xff ? replaceRun : blendRun;
    for (const auto& area : list->clip)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            fillRun(reinterpret_cast<uint32_t*>(data.getLinePointer(y)) + area.getX(), colour,
                    area.getWidth());
}

void KeptShape::fill(juce::Graphics& g, const juce::Path& p)
{
    auto* state = fillAfresh ? nullptr : fillState(g);
    if (state == nullptr)
    {
        g.fillPath(p);
        return;
    }
    if (state->clip == nullptr || p.isEmpty())
        return;

    // What SavedStateBase::fillPath builds: the table under the device transform, within the clip's bounds.
    const auto t = state->transform.getTransformWith({});
    const auto bounds = state->clip->getClipBounds();
    if (!built || bounds != clipBounds || t != transform || !(p == path))
    {
        path = p;
        transform = t;
        clipBounds = bounds;
        visible = p.getBoundsTransformed(t).getSmallestIntegerContainer().intersects(bounds);
        table.reset();
        if (visible)
        {
            table.emplace(tableBounds(p, t, bounds), p, t);
            table->optimiseTable();
        }
        built = true;
        ++buildCount;
    }
    if (!visible)
        return;

    // A clip of one rectangle holds the whole table and leaves it as it is: fill it straight, as fillShape
    // would after clipping a copy. Any other clip goes through fillShape on a copy.
    if (singleRectangleClip(*state))
        fillTable(*state, *table);
    else
        state->fillShape(*new SavedState::EdgeTableRegionType(*table), false);
}

} // namespace quorvane

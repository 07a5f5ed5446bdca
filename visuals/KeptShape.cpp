#include "KeptShape.h"

#include "SoftwareRendererState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane
{

namespace
{
using SavedState = juce::RenderingHelpers::SoftwareRendererSavedState;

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

// PixelARGB::blend(src, extra) for a run of ARGB pixels, four at a time where SSE2 is there; blend(src) is
// the same as an extra of 256. The source is scaled per channel by (s * extra) >> 8, then each channel d
// becomes that plus (d * (256 - its alpha)) >> 8, clamped at 255.
void blendPictureRun(uint32_t* dest, const uint32_t* src, int width, uint32_t extra) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto e = _mm_set1_epi16((short)extra);
    const auto low = _mm_set1_epi32(0x00ff00ff), top = _mm_set1_epi16(0xff), full = _mm_set1_epi32(0x100);
    for (; i + 4 <= width; i += 4)
    {
        const auto s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const auto d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        const auto srb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(s, low), e), 8);
        const auto sag = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(s, 8), low), e), 8);
        auto alpha = _mm_sub_epi32(full, _mm_srli_epi32(sag, 16));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        auto rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), alpha), 8);
        auto ag = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), low), alpha), 8);
        rb = _mm_min_epi16(_mm_add_epi16(rb, srb), top);
        ag = _mm_min_epi16(_mm_add_epi16(ag, sag), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(rb, _mm_slli_epi16(ag, 8)));
    }
#endif
    for (; i < width; ++i)
        reinterpret_cast<juce::PixelARGB*>(dest + i)->blend(
            *reinterpret_cast<const juce::PixelARGB*>(src + i), extra);
}

// The edge-table callbacks of JUCE's ImageFill<PixelARGB, PixelARGB, true>, the tiled picture fill that
// renderImage puts down untransformed, with its runs done by blendPictureRun.
struct PictureFill
{
    PictureFill(const juce::Image::BitmapData& d, const juce::Image::BitmapData& s, int alpha, int x, int y)
        : data(d), src(s), extraAlpha(alpha + 1), xOffset(juce::negativeAwareModulo(x, s.width) - s.width),
          yOffset(juce::negativeAwareModulo(y, s.height) - s.height)
    {
    }

    void setEdgeTableYPos(int y) noexcept
    {
        line = reinterpret_cast<uint32_t*>(data.getLinePointer(y));
        source = reinterpret_cast<const uint32_t*>(src.getLinePointer((y - yOffset) % src.height));
    }
    juce::PixelARGB* pixel(int x) const noexcept { return reinterpret_cast<juce::PixelARGB*>(line + x); }
    const juce::PixelARGB& from(int x) const noexcept
    {
        return *reinterpret_cast<const juce::PixelARGB*>(source + (x - xOffset) % src.width);
    }
    void handleEdgeTablePixel(int x, int alphaLevel) const noexcept
    {
        pixel(x)->blend(from(x), (juce::uint32)((alphaLevel * extraAlpha) >> 8));
    }
    void handleEdgeTablePixelFull(int x) const noexcept
    {
        pixel(x)->blend(from(x), (juce::uint32)extraAlpha);
    }
    void handleEdgeTableLine(int x, int width, int alphaLevel) const noexcept
    {
        const int level = (alphaLevel * extraAlpha) >> 8;
        fillRun(x, width, level < 0xfe ? (uint32_t)level : 0x100u);
    }
    void handleEdgeTableLineFull(int x, int width) const noexcept
    {
        fillRun(x, width, extraAlpha < 0xfe ? (uint32_t)extraAlpha : 0x100u);
    }
    // The run in pieces that do not cross the picture's right edge, where the tiling wraps.
    void fillRun(int x, int width, uint32_t extra) const noexcept
    {
        while (width > 0)
        {
            const int column = (x - xOffset) % src.width;
            const int piece = std::min(width, src.width - column);
            blendPictureRun(line + x, source + column, piece, extra);
            x += piece;
            width -= piece;
        }
    }

    const juce::Image::BitmapData& data;
    const juce::Image::BitmapData& src;
    const int extraAlpha, xOffset, yOffset;
    uint32_t* line = nullptr;
    const uint32_t* source = nullptr;
};

// The edge-table callbacks of JUCE's Gradient<PixelARGB, Linear>: the colours of a run are looked up as it
// looks them up, then blended as blend(colour) or blend(colour, level) blends each, by blendPictureRun.
struct LinearGradientFill : juce::RenderingHelpers::GradientPixelIterators::Linear
{
    LinearGradientFill(const juce::Image::BitmapData& d, const juce::ColourGradient& gradient,
                       const juce::AffineTransform& t, const juce::PixelARGB* colours, int numColours)
        : Linear(gradient, t, colours, numColours - 1), data(d)
    {
    }

    void setEdgeTableYPos(int y) noexcept
    {
        line = reinterpret_cast<uint32_t*>(data.getLinePointer(y));
        setY(y);
    }
    juce::PixelARGB* pixel(int x) const noexcept { return reinterpret_cast<juce::PixelARGB*>(line + x); }
    void handleEdgeTablePixel(int x, int alphaLevel) const noexcept
    {
        pixel(x)->blend(getPixel(x), (juce::uint32)alphaLevel);
    }
    void handleEdgeTablePixelFull(int x) const noexcept { pixel(x)->blend(getPixel(x)); }
    void handleEdgeTableLine(int x, int width, int alphaLevel) const noexcept
    {
        fillRun(x, width, alphaLevel < 0xff ? (uint32_t)alphaLevel : 0x100u);
    }
    void handleEdgeTableLineFull(int x, int width) const noexcept { fillRun(x, width, 0x100u); }
    void fillRun(int x, int width, uint32_t extra) const noexcept
    {
        uint32_t colours[64];
        while (width > 0)
        {
            const int piece = std::min(width, 64);
            for (int i = 0; i < piece; ++i)
                colours[i] = getPixel(x + i).getNativeARGB();
            blendPictureRun(line + x, colours, piece, extra);
            x += piece;
            width -= piece;
        }
    }

    const juce::Image::BitmapData& data;
    uint32_t* line = nullptr;
};

bool linearGradient(const SavedState& state)
{
    return state.fillType.isGradient() && !state.fillType.gradient->isRadial;
}

// Where the state's fill is a tiled picture that SavedState::renderImage puts down untransformed, the
// device position it gives the picture (its test and its rounding); otherwise nothing.
std::optional<juce::Point<int>> untransformedPicture(const SavedState& state)
{
    if (!state.fillType.isTiledImage())
        return {};
    const auto t = state.transform.getTransformWith(state.fillType.transform);
    constexpr float error = 0.002f;
    if (!(std::abs(t.mat01) < error && std::abs(t.mat10) < error && std::abs(t.mat00 - 1.0f) < error &&
          std::abs(t.mat11 - 1.0f) < error) ||
        !(std::abs(t.mat02) < 1.0e6f && std::abs(t.mat12) < 1.0e6f))
        return {};
    int tx = (int)(t.getTranslationX() * 256.0f), ty = (int)(t.getTranslationY() * 256.0f);
    if (state.interpolationQuality != juce::Graphics::lowResamplingQuality && ((tx | ty) & 224) != 0)
        return {};
    return juce::Point<int>((tx + 128) >> 8, (ty + 128) >> 8);
}

// What SoftwareRendererSavedState does with a table for a colour or an untransformed picture, for a clip that
// the table lies within (clipping it would leave it as it is).
void fillTable(SavedState& state, const juce::EdgeTable& table)
{
    const juce::Image::BitmapData data(state.image, juce::Image::BitmapData::readWrite);
    const bool argb = data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4;
    if (state.fillType.isColour())
    {
        const auto colour = state.fillType.colour.getPixelARGB();
        if (!argb)
        {
            state.fillWithSolidColour(table, colour, false);
            return;
        }
        RunFill fill(data, colour);
        table.iterate(fill);
        return;
    }
    if (linearGradient(state))
    {
        // fillShape's steps for a gradient, then fillWithGradient's.
        auto gradient = *state.fillType.gradient;
        gradient.multiplyOpacity(state.fillType.getOpacity());
        auto t = state.transform.getTransformWith(state.fillType.transform).translated(-0.5f, -0.5f);
        const bool isIdentity = t.isOnlyTranslation();
        if (isIdentity)
        {
            gradient.point1.applyTransform(t);
            gradient.point2.applyTransform(t);
            t = {};
        }
        if (!argb)
        {
            state.fillWithGradient(table, gradient, t, isIdentity);
            return;
        }
        juce::HeapBlock<juce::PixelARGB> lookupTable;
        const int entries = gradient.createLookupTable(t, lookupTable);
        LinearGradientFill fill(data, gradient, t, lookupTable, entries);
        table.iterate(fill);
        return;
    }
    const auto origin = untransformedPicture(state);
    jassert(origin.has_value());
    const auto& picture = state.fillType.image;
    const int alpha = state.fillType.colour.getAlpha();
    if (argb && picture.getFormat() == juce::Image::ARGB)
    {
        const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
        if (src.pixelStride == 4)
        {
            PictureFill fill(data, src, alpha, origin->x, origin->y);
            table.iterate(fill);
            return;
        }
    }
    state.renderImageUntransformed(table, picture, alpha, origin->x, origin->y, true);
}

// What fillShape does with a colour over any clip: the shape cut by the clip, then its runs filled as above.
void fillClipped(SavedState& state, SavedState::BaseRegionType::Ptr shape)
{
    shape = state.clip->applyClipTo(shape);
    if (auto* region = dynamic_cast<SavedState::EdgeTableRegionType*>(shape.get()))
        fillTable(state, region->edgeTable);
    else if (shape != nullptr)
        state.fillShape(shape, false); // clipping it again by the same clip leaves it as it is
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
    auto& state = softwareRendererState(*software);
    if (state.clip != nullptr && !state.fillType.isColour() && !linearGradient(state) &&
        !untransformedPicture(state).has_value())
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
    if (!fillRuns(g, p))
        g.fillPath(p);
}

bool KeptShape::fillRuns(juce::Graphics& g, const juce::Path& p)
{
    auto* state = fillAfresh ? nullptr : fillState(g);
    if (state == nullptr)
        return false;
    if (state->clip == nullptr || p.isEmpty())
        return true;
    const auto t = state->transform.getTransformWith({});
    const auto bounds = state->clip->getClipBounds();
    if (!p.getBoundsTransformed(t).getSmallestIntegerContainer().intersects(bounds))
        return true;
    if (!singleRectangleClip(*state))
        fillClipped(*state, *new SavedState::EdgeTableRegionType(tableBounds(p, t, bounds), p, t));
    else
        fillTable(*state, juce::EdgeTable(tableBounds(p, t, bounds), p, t));
    return true;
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
    if (list == nullptr || !state->fillType.isColour())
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
        fillClipped(*state, *new SavedState::EdgeTableRegionType(*table));
}

} // namespace quorvane

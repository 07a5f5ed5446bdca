/*
 * Puts an ARGB picture straight into the software renderer's image, one clipped row at a time.
 * Both public blits go through blitRows, which first settles whether the drawing is a whole-pixel
 * move it can do, then hands each row to copyRow or blendRow. Every refusal comes before the first
 * row is written, so a caller that gets false can still draw the picture itself.
 */
#include "OpaqueBlit.h"

#include "SoftwareRendererState.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane
{

namespace
{
using State = juce::RenderingHelpers::SoftwareRendererSavedState;
using RectangleClip = juce::RenderingHelpers::ClipRegions<State>::RectangleListRegion;

bool blitsAllowed = true;

// Overwrites the target without looking at alpha, so it matches a blend only where every source
// pixel is opaque. The two rows must not overlap, as memcpy requires.
void copyRow(uint32_t* dest, const uint32_t* src, int width) noexcept
{
    std::memcpy(dest, src, (size_t)width * 4);
}

// PixelARGB::blend(src) for each pixel of a row: every channel d becomes s + ((d * (256 - alpha)) >> 8),
// clamped at 255. A clear pixel leaves the target as it is and an opaque one replaces it, so runs of either
// are skipped or copied.
void blendRow(uint32_t* dest, const uint32_t* src, int width) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const auto low = _mm_set1_epi32(0x00ff00ff), top = _mm_set1_epi16(0xff), full = _mm_set1_epi32(0x100);
    const auto opaque = _mm_set1_epi32((int)0xff000000u), zero = _mm_setzero_si128();
    for (; i + 4 <= width; i += 4)
    {
        const auto s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Compares whole pixels, not just alpha: one with alpha 0 but colour left in it would
        // still add that colour. A group of four that is only partly clear takes the full
        // arithmetic.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff)
            continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xffff)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), s);
            continue;
        }
        const auto d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        // The factor 256 - alpha runs from 1 to 256, and 255 * 256 = 65280 still fits 16 unsigned
        // bits. It is repeated in the upper half of the lane because two channels are multiplied
        // there at once. With alpha 128, a target channel of 200 becomes 200 * 128 >> 8 = 100
        // before the source is added.
        auto alpha = _mm_sub_epi32(full, _mm_srli_epi32(s, 24));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        auto rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, low), alpha), 8);
        auto ag = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi32(d, 8), low), alpha), 8);
        rb = _mm_min_epi16(_mm_add_epi16(rb, _mm_and_si128(s, low)), top);
        ag = _mm_min_epi16(_mm_add_epi16(ag, _mm_and_si128(_mm_srli_epi32(s, 8), low)), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_or_si128(rb, _mm_slli_epi16(ag, 8)));
    }
#endif
    // Takes the last one to three pixels, or the whole row without SSE2.
    for (; i < width; ++i)
        reinterpret_cast<juce::PixelARGB*>(dest + i)->blend(
            *reinterpret_cast<const juce::PixelARGB*>(src + i));
}

// Puts the picture's rows onto the software renderer's ARGB target, each through `row`, where JUCE would
// draw it with g.drawImageTransformed at low quality as a whole-pixel translation.
template <typename Row>
bool blitRows(juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform, Row row)
{
    auto* software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*>(&g.getInternalContext());
    if (!blitsAllowed || software == nullptr || picture.getFormat() != juce::Image::ARGB)
        return false;
    auto& state = softwareRendererState(*software);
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
    // Rounds to the nearest pixel, halves going up: 10.5 gives (2688 + 128) >> 8 = 11, and -0.5
    // gives 0. The limit of a million above keeps the product within an int.
    const int tx = ((int)(t.mat02 * 256.0f) + 128) >> 8, ty = ((int)(t.mat12 * 256.0f) + 128) >> 8;

    const juce::Image::BitmapData src(picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest(state.image, juce::Image::BitmapData::readWrite);
    if (src.pixelStride != 4 || dest.pixelStride != 4)
        return false;
    // Cutting to the placed picture as well as the target keeps the source coordinates below,
    // r.getX() - tx and y - ty, inside the picture.
    const auto area = juce::Rectangle<int>(tx, ty, picture.getWidth(), picture.getHeight())
                          .getIntersection(state.image.getBounds());
    for (const auto& clip : rectangles->clip)
    {
        const auto r = clip.getIntersection(area);
        for (int y = r.getY(); y < r.getBottom(); ++y)
            row(reinterpret_cast<uint32_t*>(dest.getPixelPointer(r.getX(), y)),
                reinterpret_cast<const uint32_t*>(src.getPixelPointer(r.getX() - tx, y - ty)), r.getWidth());
    }
    return true;
}
} // namespace

void allowOpaqueBlitsForTesting(bool allowed)
{
    blitsAllowed = allowed;
}

bool blitOpaquePicture(juce::Graphics& g, const juce::Image& picture, const juce::AffineTransform& transform)
{
    return blitRows(g, picture, transform, copyRow);
}

bool blitTranslucentPicture(juce::Graphics& g, const juce::Image& picture,
                            const juce::AffineTransform& transform)
{
    return blitRows(g, picture, transform, blendRow);
}

} // namespace quorvane

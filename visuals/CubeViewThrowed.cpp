/*
 * Pours a refracting liquid over the cube in stages. drawThrowedCube finds the rim the liquid
 * hangs from and, if its cache key changed, paints the cube into throwedImage and has drawStrokes
 * paint the liquid into throwedMask, whose red holds coverage and green holds thickness.
 * shadeImage then blurs the thickness, takes surface slopes from it and overwrites the cube image
 * in place, and drawThrowedComposite puts the result on the view. kickDrips and stepParticles move
 * the drips and drops in dripSet between paints. Moving frames take cheaper arithmetic, four
 * pixels at a time with SSE2, and a scalar tail finishes each row.
 */
#include "CacheKey.h"
#include "CubeView.h"

#include "visuals/ThemePalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The THROWED cube: purple liquid poured over the cube, with drips that wobble and let go of drops. The
// cube and the liquid's mask are drawn into two images; a per-pixel pass then refracts the cube through the
// liquid, absorbs by thickness and adds Fresnel reflection and highlights. The composite is cached and only
// redrawn when a drip, a drop, the cube or the size moved.
namespace quorvane
{

namespace
{
constexpr double topHalfSize = 1.545; // the cube's half-size times the sticker scale
// Both masks have full red, read back as coverage 1. Their green is the thickness: 106 / 255,
// about 0.42, for the coat on top and 1 for rim, drips and drops.
const juce::Colour topCoatMask{0xffff6a00u};
const juce::Colour thickMask{0xffffff00u};

int64_t rounded(double v) noexcept
{
    return (int64_t)std::llround(v);
}

// Light absorbed per channel by thickness: green most, blue least.
struct Absorption
{
    // There are 257 entries because a thickness of exactly 1 gives index 256. At that depth about
    // 13% of red, 0.3% of green and 43% of blue gets through, which makes the deep liquid purple.
    std::array<float, 257> red, green, blue;
    Absorption()
    {
        for (size_t k = 0; k <= 256; ++k)
        {
            const float d = (float)k / 256.0f;
            red[k] = std::exp(-2.04f * d);
            green[k] = std::exp(-5.78f * d);
            blue[k] = std::exp(-0.85f * d);
        }
    }
};

const Absorption& absorption()
{
    // Built on the first call and kept; C++ makes this initialisation happen once even if threads
    // race for it.
    static const Absorption tables;
    return tables;
}

// e^x for x in [-80, 0] within a few parts in 10^7, branch-free so that a loop of it runs four at a time.
inline float quickExp(float x) noexcept
{
    // This turns e^x into 2^t. The lower bound of -80 keeps t above about -115.5, so the exponent
    // built below stays in the range of normal floats.
    const float t = std::max(x, -80.0f) * 1.44269504f;
    // At this magnitude neighbouring floats are 1 apart, so the addition itself rounds and the
    // subtraction recovers the integer. Compiler options that let float sums be reordered would
    // cancel the two steps and break it.
    const float k = (t + 12582912.0f) - 12582912.0f; // the nearest integer
    const float y = (t - k) * 0.693147181f;
    // y lies within about 0.35 of zero, where these seven series terms are enough.
    const float p =
        1.0f + y * (1.0f + y * (0.5f + y * (0.166666667f + y * (0.0416666667f +
                                                                y * (0.00833333333f + y * 0.00138888889f)))));
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    // Adding k to the exponent field multiplies by 2^k; a negative k wraps in unsigned arithmetic
    // and so subtracts. For x = -1, k is -1, y about -0.307 and p about 0.736, which is halved to
    // 0.368.
    bits += (uint32_t)(int32_t)k << 23;
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

// The shading's powers and lobes: the library's, or the quicker ones for a moving frame (products in place of
// powers, a multiplication by the reciprocal in place of a division, quickExp).
template <bool quick> inline float cubeOf(float v) noexcept
{
    if constexpr (quick)
        return v * v * v;
    else
        return std::pow(v, 3.0f);
}

template <bool quick> inline float eighthPowerOf(float v) noexcept
{
    if constexpr (quick)
    {
        const float v2 = v * v, v4 = v2 * v2;
        return v4 * v4;
    }
    else
        return std::pow(v, 8.0f);
}

// q is a squared distance, so this is a bell-shaped spot whose size grows with sigma. Past nine
// sigmas, where e^-9 is about 0.0001, it is cut to zero: with sigma 0.004 that is a distance of
// 0.19.
template <bool quick> inline float lobe(float q, float sigma) noexcept
{
    if constexpr (quick)
    {
        const float d = q * (1.0f / sigma);
        const float e = quickExp(-d); // worked out on every lane, then chosen
        return d > 9.0f ? 0.0f : e;
    }
    else
    {
        const float d = q / sigma;
        return d > 9.0f ? 0.0f : std::exp(-d);
    }
}

// Round half to even, as juce::roundToInt does, for |v| below 2^22, in float steps that run four at a time.
inline float roundedToEven(float v) noexcept
{
    // Relies on the default rounding mode, in which 2.5 becomes 2 and 3.5 becomes 4.
    return (v + 12582912.0f) - 12582912.0f;
}

// Running box filter of width 2r + 1 with clamped edges, over n values spaced by stride.
void boxFilter(const float* in, float* out, int n, int stride, int r)
{
    // in and out must not overlap: the sum later subtracts in[i - r], after out has already been
    // written at that place. The early return also keeps the clamp in at() from getting an upper
    // bound below zero.
    if (n <= 0)
        return;
    const float scale = 1.0f / (float)(2 * r + 1);
    const auto at = [&](int i) { return in[(size_t)std::clamp(i, 0, n - 1) * (size_t)stride]; };
    float sum = 0.0f;
    // The first window is centred on element 0, and positions before the start repeat it. With r =
    // 1 and values 4, 1, 1 the sum is 4 + 4 + 1 = 9, so the first output is 3.
    for (int i = -r; i <= r; ++i)
        sum += at(i);
    // Where both ends of the window lie inside the run no clamping is needed: the same sums, in the same
    // order, without the bounds checks.
    const int firstInside = std::min(r, n), lastInside = std::max(firstInside, n - r - 1);
    int i = 0;
    for (; i < firstInside; ++i)
    {
        out[(size_t)i * (size_t)stride] = sum * scale;
        sum += at(i + r + 1) - at(i - r);
    }
    if (stride == 1)
        for (; i < lastInside; ++i)
        {
            out[i] = sum * scale;
            sum += in[i + r + 1] - in[i - r];
        }
    // Finishes the run for stride 1 and does all the rest of it for other strides, since i carries
    // on from the loops above.
    for (; i < n; ++i)
    {
        out[(size_t)i * (size_t)stride] = sum * scale;
        sum += at(i + r + 1) - at(i - r);
    }
}

// boxFilter along each row of a w x h image (stride 1), four rows side by side: each row gets the very sums
// that boxFilter would give it, and the four running sums, being independent, overlap their additions.
void boxFilterRows(const float* in, float* out, int w, int h, int r)
{
    int row = 0;
    const int firstInside = std::min(r, w), lastInside = std::max(firstInside, w - r - 1);
    const float scale = 1.0f / (float)(2 * r + 1);
    // Up to three rows are left over for boxFilter below. The test on w keeps the clamp in at()
    // from getting an upper bound of -1.
    for (; row + 4 <= h && w > 0; row += 4)
    {
        std::array<float, 4> sum{};
        const auto line = [&](int k) { return in + (size_t)(row + k) * (size_t)w; };
        const auto target = [&](int k) { return out + (size_t)(row + k) * (size_t)w; };
        const auto at = [&](int k, int i) { return line(k)[std::clamp(i, 0, w - 1)]; };
        for (int k = 0; k < 4; ++k)
        {
            for (int i = -r; i <= r; ++i)
                sum[(size_t)k] += at(k, i);
            for (int i = 0; i < firstInside; ++i)
            {
                target(k)[i] = sum[(size_t)k] * scale;
                sum[(size_t)k] += at(k, i + r + 1) - at(k, i - r);
            }
        }
        const float *in0 = line(0), *in1 = line(1), *in2 = line(2), *in3 = line(3);
        float *out0 = target(0), *out1 = target(1), *out2 = target(2), *out3 = target(3);
        // Four separate locals let the processor overlap the additions; within a row each one
        // still waits for the last.
        float s0 = sum[0], s1 = sum[1], s2 = sum[2], s3 = sum[3];
        for (int i = firstInside; i < lastInside; ++i)
        {
            out0[i] = s0 * scale;
            out1[i] = s1 * scale;
            out2[i] = s2 * scale;
            out3[i] = s3 * scale;
            s0 += in0[i + r + 1] - in0[i - r];
            s1 += in1[i + r + 1] - in1[i - r];
            s2 += in2[i + r + 1] - in2[i - r];
            s3 += in3[i + r + 1] - in3[i - r];
        }
        // The sums go back into the array because the right-hand stretch, which clamps again,
        // continues from them.
        sum = {s0, s1, s2, s3};
        for (int k = 0; k < 4; ++k)
            for (int i = lastInside; i < w; ++i)
            {
                target(k)[i] = sum[(size_t)k] * scale;
                sum[(size_t)k] += at(k, i + r + 1) - at(k, i - r);
            }
    }
    for (; row < h; ++row)
        boxFilter(in + (size_t)row * (size_t)w, out + (size_t)row * (size_t)w, w, 1, r);
}

// boxFilter down every column of a w x h image at once, row by row for the memory's sake; each column gets
// the very sums that boxFilter would give it.
void boxFilterColumns(const float* in, float* out, int w, int h, int r, std::vector<float>& sums)
{
    if (h <= 0 || w <= 0)
        return;
    const float scale = 1.0f / (float)(2 * r + 1);
    const auto row = [&](int i) { return in + (size_t)std::clamp(i, 0, h - 1) * (size_t)w; };
    // The caller passes sums in so its memory is reused between calls; assign clears the old
    // totals while setting the length.
    sums.assign((size_t)w, 0.0f);
    for (int i = -r; i <= r; ++i)
    {
        const float* line = row(i);
        for (size_t c = 0; c < (size_t)w; ++c)
            sums[c] += line[c];
    }
    for (int i = 0; i < h; ++i)
    {
        float* target = out + (size_t)i * (size_t)w;
        // Row indices past either end repeat the edge row, matching boxFilter. As there, in and
        // out have to be different buffers, because leaving rows are read after their output rows
        // were written.
        const float* entering = row(i + r + 1);
        const float* leaving = row(i - r);
        for (size_t c = 0; c < (size_t)w; ++c)
        {
            target[c] = sums[c] * scale;
            sums[c] += entering[c] - leaving[c];
        }
    }
}

// The reflections of the liquid's surface at a pixel, from its normal (nx, ny) and M = the normal's z.
struct Surface
{
    float sky, spec, fresnel;
};

template <bool quick> inline Surface surfaceAt(float M, float nx, float ny) noexcept
{
    // Wr and U are the sideways and upward parts of the view direction mirrored at the surface.
    // The sign of U flips because screen y grows downwards.
    const float Wr = 2.0f * M * nx, U = -2.0f * M * ny;
    const float sky = std::clamp(U + 0.25f, 0.0f, 1.0f);
    // Where the surface almost faces the viewer, M above about 0.9975, the spot Z is dropped;
    // otherwise wide, nearly level areas would light up all at once.
    const float flat = 2.0f * M * M - 1.0f > 0.99f ? 0.0f : 1.0f;
    const float band = std::clamp(1.0f - 1.5f * std::abs(U), 0.0f, 1.0f);
    const float Z = lobe<quick>(juce::square(U - 0.05f) + juce::square(Wr + 0.05f), 0.004f);
    const float A1 = lobe<quick>(juce::square(U - 0.15f) + juce::square(Wr - 0.55f), 0.01f);
    const float A2 = lobe<quick>(juce::square(U - 0.42f) + juce::square(Wr + 0.32f), 0.018f);
    // A3 and A4 depend on Wr alone, so they form long streaks, and band fades these out as |U|
    // approaches two thirds.
    const float A3 = lobe<quick>(juce::square(Wr + 0.42f), 0.012f);
    const float A4 = lobe<quick>(juce::square(Wr + 0.3f), 0.06f);
    // Reflection grows as the surface turns away: 0.03 face on, 0.1425 at M = 0.5 and up to 0.93
    // edge on.
    const float F = 0.03f + 0.9f * cubeOf<quick>(1.0f - M);
    const float spec = (1.3f * A3 + 0.35f * A4) * band + 2.6f * A2 + 1.2f * A1 + 0.25f * Z * flat;
    return {sky, spec, F};
}

// One row's covered pixels as columns of values: what the shading reads for each, and the terms it works out
// from the liquid alone.
struct ShadingRow
{
    float *col, *coverage, *here, *sx, *sy, *offsetX, *offsetY, *fresnel, *sky, *highlight;
    // The cube pixel each one sees through the liquid (its four channels) and the light its thickness
    // lets through.
    float *seenA, *seenR, *seenG, *seenB, *throughR, *throughG, *throughB;
    // Must equal the number of pointers handed out in the constructor; with fewer, the last
    // columns would run past the storage.
    static constexpr size_t columns = 17;

    ShadingRow(std::vector<float>& storage, int w)
    {
        // The pointers lead into storage, so it must outlive this object and must not be resized
        // while the object is in use. Each column has room for w values, one for every pixel of a
        // row.
        storage.resize(columns * (size_t)w);
        float* p = storage.data();
        for (float** c : {&col, &coverage, &here, &sx, &sy, &offsetX, &offsetY, &fresnel, &sky, &highlight,
                          &seenA, &seenR, &seenG, &seenB, &throughR, &throughG, &throughB})
        {
            *c = p;
            p += w;
        }
    }
};

// The refraction offsets, reflections and highlight of covered pixels first to n of a row, from the slopes
// of the liquid's surface: the same steps as pixel by pixel.
template <bool quick>
void liquidTerms(const ShadingRow& r, int first, int n, float py, float w, float x, const Surface& flat)
{
    const float reach = 0.9f * x;
    for (int j = first; j < n; ++j)
    {
        const float sx = r.sx[j], sy = r.sy[j];
        // M scales (sx, sy, 1) to unit length. A slope of 0.75 across and 0 down gives M = 0.8 and
        // nx = 0.6; with x = 10 the pixel then looks 9 * 0.6 = 5.4, rounded to 5, pixels sideways.
        const float M = 1.0f / std::sqrt(sx * sx + sy * sy + 1.0f);
        const float nx = M * sx, ny = M * sy;
        r.offsetX[j] = roundedToEven(reach * nx);
        r.offsetY[j] = roundedToEven(reach * ny);
        const bool flatHere = sx == 0.0f && sy == 0.0f;
        Surface surface = flat;
        if constexpr (quick)
        {
            // The quick form works out the sloped surface for every pixel and then selects, so the
            // loop has no branch here; the exact form skips the work on level pixels.
            const Surface sloped = surfaceAt<true>(M, nx, ny);
            surface.sky = flatHere ? flat.sky : sloped.sky;
            surface.spec = flatHere ? flat.spec : sloped.spec;
            surface.fresnel = flatHere ? flat.fresnel : sloped.fresnel;
        }
        else if (!flatHere)
            surface = surfaceAt<false>(M, nx, ny);
        const float px = (quick ? r.col[j] * (1.0f / w) : r.col[j] / w) - 0.36f;
        // One broad soft spot for the liquid as a whole, centred 36% across and 22% down the
        // shaded rectangle; the 0.22 is already taken off py.
        const float S = lobe<quick>(2.0f * py * py + px * px, 0.03f);
        // The coat on top, about 0.42 thick away from its borders, takes the spot at full
        // strength, while thick rims and drips take 40% of it.
        const float thin = r.here[j] < 0.6f ? 1.0f : 0.4f;
        // Slopes lose the broad spot quickly: at M = 0.8 the eighth power leaves 17%.
        const float steep = eighthPowerOf<quick>(M);
        r.highlight[j] = surface.spec + 0.22f * S * (flatHere ? 1.0f : steep) * thin;
        r.fresnel[j] = surface.fresnel;
        r.sky[j] = surface.sky;
    }
}

#if defined(__SSE2__)
// liquidTerms<true> four pixels at a time, step for step as the scalar form; returns how many it did.
int quickLiquidTermsByFour(const ShadingRow& r, int n, float py, float w, float x, const Surface& flat)
{
    // Operations keep the order of the scalar code, because float arithmetic depends on it and
    // pixels finished by the scalar tail would otherwise differ from their neighbours. A change to
    // surfaceAt or liquidTerms has to be repeated here.
    const auto all = [](float v) { return _mm_set1_ps(v); };
    const auto select = [](__m128 yes, __m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(yes, a), _mm_andnot_ps(yes, b)); };
    const auto rounded = [&](__m128 v)
    { return _mm_sub_ps(_mm_add_ps(v, all(12582912.0f)), all(12582912.0f)); };
    const auto clamp01 = [&](__m128 v) { return _mm_min_ps(_mm_max_ps(v, all(0.0f)), all(1.0f)); };
    const auto exp4 = [&](__m128 v)
    {
        const __m128 t = _mm_mul_ps(_mm_max_ps(v, all(-80.0f)), all(1.44269504f));
        const __m128 k = rounded(t);
        const __m128 y = _mm_mul_ps(_mm_sub_ps(t, k), all(0.693147181f));
        __m128 p = _mm_add_ps(all(0.00833333333f), _mm_mul_ps(y, all(0.00138888889f)));
        // The polynomial of quickExp, evaluated from its highest term down; the last two
        // coefficients are both 1.
        for (const float c : {0.0416666667f, 0.166666667f, 0.5f, 1.0f, 1.0f})
            p = _mm_add_ps(all(c), _mm_mul_ps(y, p));
        const __m128i e = _mm_slli_epi32(_mm_cvttps_epi32(k), 23);
        return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p), e));
    };
    const auto lobe4 = [&](__m128 q, float sigma)
    {
        const __m128 d = _mm_mul_ps(q, all(1.0f / sigma));
        const __m128 far = _mm_cmpgt_ps(d, all(9.0f));
        // Most lobes are narrow: where none of the four lies inside one, there is nothing to work out.
        if (_mm_movemask_ps(far) == 0xf)
            return _mm_setzero_ps();
        // The lanes beyond nine sigmas are cleared after the exponential, just as the scalar form
        // picks zero for them.
        return _mm_andnot_ps(far, exp4(_mm_sub_ps(all(0.0f), d)));
    };
    const auto square = [](__m128 v) { return _mm_mul_ps(v, v); };
    const __m128 reach = all(0.9f * x), one = all(1.0f), two = all(2.0f);
    const __m128 rowTerm = _mm_mul_ps(_mm_mul_ps(two, all(py)), all(py));
    // Clears the sign bit, which gives the absolute value.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    int j = 0;
    // Stops when fewer than four pixels remain; the returned count tells the caller where
    // liquidTerms has to go on.
    for (; j + 4 <= n; j += 4)
    {
        const __m128 sx = _mm_loadu_ps(r.sx + j), sy = _mm_loadu_ps(r.sy + j);
        const __m128 M =
            _mm_div_ps(one, _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(sx, sx), _mm_mul_ps(sy, sy)), one)));
        const __m128 nx = _mm_mul_ps(M, sx), ny = _mm_mul_ps(M, sy);
        _mm_storeu_ps(r.offsetX + j, rounded(_mm_mul_ps(reach, nx)));
        _mm_storeu_ps(r.offsetY + j, rounded(_mm_mul_ps(reach, ny)));
        const __m128 flatHere = _mm_and_ps(_mm_cmpeq_ps(sx, all(0.0f)), _mm_cmpeq_ps(sy, all(0.0f)));

        // surfaceAt<true>
        const __m128 Wr = _mm_mul_ps(_mm_mul_ps(two, M), nx);
        const __m128 U = _mm_mul_ps(_mm_mul_ps(all(-2.0f), M), ny);
        const __m128 sky = clamp01(_mm_add_ps(U, all(0.25f)));
        // andnot leaves 1 where the comparison fails and 0 where it holds, the inverse of the
        // test, as the scalar flat does.
        const __m128 flatTop =
            _mm_andnot_ps(_mm_cmpgt_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(two, M), M), one), all(0.99f)), one);
        const __m128 band = clamp01(_mm_sub_ps(one, _mm_mul_ps(all(1.5f), _mm_and_ps(U, magnitude))));
        const __m128 Z =
            lobe4(_mm_add_ps(square(_mm_sub_ps(U, all(0.05f))), square(_mm_add_ps(Wr, all(0.05f)))), 0.004f);
        const __m128 A1 =
            lobe4(_mm_add_ps(square(_mm_sub_ps(U, all(0.15f))), square(_mm_sub_ps(Wr, all(0.55f)))), 0.01f);
        const __m128 A2 =
            lobe4(_mm_add_ps(square(_mm_sub_ps(U, all(0.42f))), square(_mm_add_ps(Wr, all(0.32f)))), 0.018f);
        const __m128 A3 = lobe4(square(_mm_add_ps(Wr, all(0.42f))), 0.012f);
        const __m128 A4 = lobe4(square(_mm_add_ps(Wr, all(0.3f))), 0.06f);
        const __m128 rest = _mm_sub_ps(one, M);
        const __m128 F =
            _mm_add_ps(all(0.03f), _mm_mul_ps(all(0.9f), _mm_mul_ps(_mm_mul_ps(rest, rest), rest)));
        const __m128 lines = _mm_add_ps(_mm_mul_ps(all(1.3f), A3), _mm_mul_ps(all(0.35f), A4));
        const __m128 spec =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(lines, band), _mm_mul_ps(all(2.6f), A2)),
                                  _mm_mul_ps(all(1.2f), A1)),
                       _mm_mul_ps(_mm_mul_ps(all(0.25f), Z), flatTop));

        const __m128 px = _mm_sub_ps(_mm_mul_ps(_mm_loadu_ps(r.col + j), all(1.0f / w)), all(0.36f));
        const __m128 S = lobe4(_mm_add_ps(rowTerm, _mm_mul_ps(px, px)), 0.03f);
        const __m128 thin = select(_mm_cmplt_ps(_mm_loadu_ps(r.here + j), all(0.6f)), one, all(0.4f));
        const __m128 M2 = _mm_mul_ps(M, M), M4 = _mm_mul_ps(M2, M2);
        const __m128 steep = select(flatHere, one, _mm_mul_ps(M4, M4));
        const __m128 surfaceSpec = select(flatHere, all(flat.spec), spec);
        _mm_storeu_ps(
            r.highlight + j,
            _mm_add_ps(surfaceSpec, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(all(0.22f), S), steep), thin)));
        _mm_storeu_ps(r.fresnel + j, select(flatHere, all(flat.fresnel), F));
        _mm_storeu_ps(r.sky + j, select(flatHere, all(flat.sky), sky));
    }
    return j;
}
#endif

// The shaded pixels of covered pixels first to n of a row, over the cube they see.
void shadedPixels(const ShadingRow& r, int first, int n, juce::PixelARGB* out)
{
    for (int j = first; j < n; ++j)
    {
        const float coverage = r.coverage[j];
        const float a = r.seenA[j] / 255.0f;
        // What the liquid shows where there is no cube behind it: a nearly black purple. It also
        // avoids dividing by an alpha of zero.
        float cr = 0.03f, cg = 0.01f, cb = 0.06f;
        if (a > 0.01f)
        {
            // The image stores colour already multiplied by alpha, so alpha is divided out first.
            // A red of 64 with alpha 128 becomes 0.5.
            cr = r.seenR[j] / 255.0f / a;
            cg = r.seenG[j] / 255.0f / a;
            cb = r.seenB[j] / 255.0f / a;
        }
        const float sky = r.sky[j], F = r.fresnel[j], Hl = r.highlight[j];
        const float TR = r.throughR[j], TG = r.throughG[j], TB = r.throughB[j];
        // Inside the liquid the cube's colour shows by the share T that gets through, and the
        // liquid's own tint fills the rest. F then trades this for the reflected sky, and
        // highlights are added on top.
        const float lr = (1 - F) * ((1 - TR) * 0.58f * 0.6f + TR * cr) + F * (0.07f + 0.62f * sky) + Hl;
        const float lg =
            (1 - F) * ((1 - TG) * 0.16f * 0.6f + TG * cg) + F * (0.03f + 0.55f * sky) + 0.92f * Hl;
        const float lb = (1 - F) * ((1 - TB) * 0.98f * 0.6f + TB * cb) + F * (0.12f + 0.8f * sky) + Hl;

        const auto channel = [&](float c, float liquid)
        {
            // Coverage blends the bare cube, multiplied by alpha again, with opaque liquid. Half
            // coverage over nothing gives an alpha of 127.5, stored as 128.
            const float v = 255.0f * ((1.0f - coverage) * c * a + coverage * std::clamp(liquid, 0.0f, 1.0f));
            return (juce::uint8)std::clamp(juce::roundToInt(v), 0, 255);
        };
        const auto alpha =
            (juce::uint8)juce::roundToInt(255.0f * std::clamp((1.0f - coverage) * a + coverage, 0.0f, 1.0f));
        // col holds the pixel's place within the row as a float, since covered pixels are packed
        // without gaps in the columns of r.
        out[(int)r.col[j]].setARGB(alpha, channel(cr, lr), channel(cg, lg), channel(cb, lb));
    }
}

#if defined(__SSE2__)
// shadedPixels four at a time, step for step (the same pixels), into a row of ARGB pixels as they lie in
// memory on x86; returns how many it did.
int shadedPixelsByFour(const ShadingRow& r, int n, juce::uint8* line)
{
    const auto all = [](float v) { return _mm_set1_ps(v); };
    const auto select = [](__m128 yes, __m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(yes, a), _mm_andnot_ps(yes, b)); };
    const auto clamp01 = [&](__m128 v) { return _mm_min_ps(_mm_max_ps(v, all(0.0f)), all(1.0f)); };
    // To the nearest level, halves to even as juce::roundToInt, within 0 to 255.
    const auto level = [&](__m128 v)
    {
        const __m128 rounded = _mm_sub_ps(_mm_add_ps(v, all(12582912.0f)), all(12582912.0f));
        // The value is whole by now, so truncating it is exact; limiting it first keeps overly
        // bright sums from wrapping into the neighbouring channel.
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(rounded, all(0.0f)), all(255.0f)));
    };
    const __m128 one = all(1.0f), full = all(255.0f);
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const __m128 coverage = _mm_loadu_ps(r.coverage + j), rest = _mm_sub_ps(one, coverage);
        const __m128 a = _mm_div_ps(_mm_loadu_ps(r.seenA + j), full);
        const __m128 seesCube = _mm_cmpgt_ps(a, all(0.01f));
        // The division runs in all four lanes, even where alpha is 0, and select then throws away
        // the infinities or NaNs it produced there.
        const auto unpremultiplied = [&](const float* c, float otherwise)
        { return select(seesCube, _mm_div_ps(_mm_div_ps(_mm_loadu_ps(c + j), full), a), all(otherwise)); };
        const __m128 cr = unpremultiplied(r.seenR, 0.03f), cg = unpremultiplied(r.seenG, 0.01f),
                     cb = unpremultiplied(r.seenB, 0.06f);
        const __m128 sky = _mm_loadu_ps(r.sky + j), F = _mm_loadu_ps(r.fresnel + j),
                     Hl = _mm_loadu_ps(r.highlight + j), notF = _mm_sub_ps(one, F);
        const auto liquid =
            [&](const float* through, float tint, __m128 c, float base, float gain, __m128 high)
        {
            const __m128 T = _mm_loadu_ps(through + j);
            const __m128 inside = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, T), all(tint)), all(0.6f)),
                                             _mm_mul_ps(T, c));
            const __m128 reflected = _mm_mul_ps(F, _mm_add_ps(all(base), _mm_mul_ps(all(gain), sky)));
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(notF, inside), reflected), high);
        };
        const __m128 lr = liquid(r.throughR, 0.58f, cr, 0.07f, 0.62f, Hl);
        const __m128 lg = liquid(r.throughG, 0.16f, cg, 0.03f, 0.55f, _mm_mul_ps(all(0.92f), Hl));
        const __m128 lb = liquid(r.throughB, 0.98f, cb, 0.12f, 0.8f, Hl);
        const auto channel = [&](__m128 c, __m128 l)
        {
            return level(_mm_mul_ps(
                full, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(rest, c), a), _mm_mul_ps(coverage, clamp01(l)))));
        };
        const __m128i alpha = level(_mm_mul_ps(full, clamp01(_mm_add_ps(_mm_mul_ps(rest, a), coverage))));
        // Alpha goes into the top byte and blue into the lowest, which in little-endian memory is
        // the byte order blue, green, red, alpha.
        const __m128i packed =
            _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(channel(cr, lr), 16)),
                         _mm_or_si128(_mm_slli_epi32(channel(cg, lg), 8), channel(cb, lb)));
        // The four covered pixels need not be neighbours, so they are stored together and then
        // copied one at a time to their own columns.
        alignas(16) uint32_t pixels[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(pixels), packed);
        for (int k = 0; k < 4; ++k)
            std::memcpy(line + 4 * (size_t)r.col[j + k], pixels + k, sizeof(uint32_t));
    }
    return j;
}
#endif

// A point along the rim polyline, f from 0 to 1 of its length.
struct Rim
{
    // Only a reference is kept, so the points must outlive the Rim. at() needs at least two of
    // them, which drawStrokes checks before it builds one.
    const std::vector<juce::Point<float>>& points;
    std::vector<float> cumulative;

    explicit Rim(const std::vector<juce::Point<float>>& p) : points(p), cumulative(p.size(), 0.0f)
    {
        for (size_t j = 1; j < p.size(); ++j)
            cumulative[j] = cumulative[j - 1] + p[j].getDistanceFrom(p[j - 1]);
    }

    juce::Point<float> at(float f) const
    {
        // With segments of length 3 and 1 the cumulative lengths are 0, 3, 4. For f = 0.875, v is
        // 3.5, the search stops at j = 2 and t is 0.5, the middle of the second segment.
        const float v = f * cumulative.back();
        size_t j = 1;
        while (j < points.size() - 1 && v > cumulative[j])
            ++j;
        // The floor of 0.001 prevents a division by zero when two rim points coincide.
        const float t = (v - cumulative[j - 1]) / std::max(cumulative[j] - cumulative[j - 1], 0.001f);
        return points[j - 1] + (points[j] - points[j - 1]) * t;
    }
};
} // namespace

void CubeView::kickDrips(bool quick)
{
    const float gain = quick ? 0.45f : 1.0f;
    for (auto& d : dripSet.drips)
    {
        const float r1 = dripSet.random.nextFloat(), r2 = dripSet.random.nextFloat();
        d.swayVelocity += (r1 - 0.5f) * 5.0f * gain;
        // Every drip gets some upward push of lift, between 0.4 and 1.3 at height 1 and full gain,
        // and longer drips get more. Sway is pushed to either side at random.
        d.lift += (r2 * 0.9f + 0.4f) * gain * (d.height * 0.5f + 0.5f);
    }
}

void CubeView::stepParticles(double elapsed)
{
    // A long pause counts as 50 ms at most, so the spring below cannot be thrown far out by one
    // huge step; negative time counts as none.
    const float dt = (float)std::clamp(elapsed, 0.0, 0.05);
    // The exponential makes lift fade at the same pace whatever the frame rate, to about 8% in a
    // second. dropChance is likewise a rate, 0.15 per second.
    const float decay = std::exp(-2.5f * dt), dropChance = 0.15f * dt;
    for (auto& d : dripSet.drips)
    {
        // A damped spring pulls sway back to zero, swinging about once a second. The velocity is
        // updated first and the new value moves the sway, which keeps the oscillation from gaining
        // energy.
        d.swayVelocity += (-38.0f * d.sway - 2.6f * d.swayVelocity) * dt;
        d.sway += d.swayVelocity * dt;
        d.lift *= decay;
        d.height += ((d.restHeight - d.height) * 0.35f + d.lift) * dt;

        const auto release = [&d, this](float vx, float vy, float size)
        {
            const float a = 0.35f * d.sway;
            // The drop starts just past the drip's tip, in units of the cube scale and relative to
            // its root on the rim. It reads the current height, so release must run before the
            // height is cut back.
            dripSet.drops.push_back(
                {std::sin(a) * d.height, std::cos(a) * d.height + 0.08f + 0.4f * d.width, vx, vy, size, d.x});
        };
        // An overstretched drip snaps: with a rest height of 1 that happens above 2.05, and it
        // shrinks to 0.45.
        if (d.height > 1.55f * d.restHeight + 0.5f)
        {
            release(0.08f * d.swayVelocity, 0.6f * d.lift, 0.95f * d.width);
            // Without clearing lift the shortened drip would be stretched again straight away.
            d.lift = 0.0f;
            d.height = 0.45f * d.restHeight;
        }
        else if (d.restHeight > 2.0f && d.height > 0.97f * d.restHeight)
        {
            const float r = std::min(dripSet.random.nextFloat(), 0.9999999f);
            // A long drip hanging near its rest height lets go by chance, on average after about
            // seven seconds.
            if (dropChance > r)
            {
                release(0.0f, 0.3f, 0.8f * d.width);
                d.height = 0.7f * d.restHeight;
            }
        }
        d.height = std::max(d.height, 0.05f);
    }

    for (auto& drop : dripSet.drops)
    {
        drop.vy += 16.0f * dt;
        drop.dx += drop.vx * dt;
        drop.dy += drop.vy * dt;
    }
    // Drops are discarded once they have fallen 12 units below the rim, so the list does not keep
    // growing.
    dripSet.drops.erase(std::remove_if(dripSet.drops.begin(), dripSet.drops.end(),
                                       [](const Drop& drop) { return drop.dy > 12.0f; }),
                        dripSet.drops.end());
}

void CubeView::drawThrowedCube(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const float s = (float)std::min(W, H) * 0.17f;

    // The face pointing most up the screen, its corners and the front rim the liquid hangs from.
    int top = 0;
    // best starts below the lowest height a unit normal can have, so the first candidate is taken
    // and there is always an answer.
    double sigma = -1.0, best = -2.0;
    for (int i = 0; i < 3; ++i)
        for (const double sign : {-1.0, 1.0})
        {
            Vec3 e;
            e[i] = sign;
            const double up = toView(e).y;
            if (up > best)
            {
                best = up;
                top = i;
                sigma = sign;
            }
        }
    const int a1 = (top + 1) % 3, a2 = (top + 2) % 3;
    // The corners go round the square, so side k joins corners k and k + 1. sideNormals follows
    // the same order: side 0 lies at a2 = -1, which corners 0 and 1 share.
    const int offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::array<juce::Point<float>, 4> p;
    for (size_t k = 0; k < 4; ++k)
    {
        Vec3 corner;
        corner[top] = sigma * topHalfSize;
        corner[a1] = offsets[k][0] * topHalfSize;
        corner[a2] = offsets[k][1] * topHalfSize;
        const auto at = project(corner);
        p[k] = {at.x, at.y};
    }
    std::array<bool, 4> visible;
    const std::array<std::pair<int, double>, 4> sideNormals = {
        {{a2, -1.0}, {a1, 1.0}, {a2, 1.0}, {a1, -1.0}}};
    for (size_t k = 0; k < 4; ++k)
    {
        Vec3 normal;
        normal[sideNormals[k].first] = sideNormals[k].second;
        // Sides seen almost edge on count as hidden, so tiny turns do not make the rim flicker
        // between shapes.
        visible[k] = toView(normal).z > 0.02;
    }
    std::vector<juce::Point<float>> rim;
    // Starts at the first visible side that follows a hidden one and walks on to the next hidden
    // side. With sides 0 and 1 visible the rim is corners 0, 1, 2. If no side is visible, or all
    // are, it stays empty.
    for (size_t k = 0; k < 4; ++k)
        if (visible[k] && !visible[(k + 3) % 4])
        {
            rim.push_back(p[k]);
            for (size_t t = k; visible[t] && rim.size() < 5; t = (t + 1) % 4)
                rim.push_back(p[(t + 1) % 4]);
            break;
        }
    // Running left to right keeps a drip's share d.x on the same side of the screen when another
    // face becomes the top.
    if (!rim.empty() && rim.front().x > rim.back().x)
        std::reverse(rim.begin(), rim.end());
    juce::Path topPath;
    topPath.addQuadrilateral(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
    Vec3 up;
    up[top] = sigma;
    const bool topVisible = toView(up).z > 0.02;

    // The cached composite, keyed on everything it shows.
    const float O = std::clamp(g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f, 2.0f);
    const int devW = std::max(1, juce::roundToInt((float)W * O)),
              devH = std::max(1, juce::roundToInt((float)H * O));
    const double unit = (double)s * O;
    CacheKey key;
    for (const auto& d : dripSet.drips)
    {
        // Positions are rounded to half a device pixel, so a drip creeping by less usually leaves
        // the key alone and the cached picture is reused. With s = 51 and O = 2, a height of 1
        // enters as 204.
        key.mix(rounded(2.0 * d.height * unit));
        key.mix(rounded(2.0 * d.height * d.sway * unit));
    }
    for (const auto& drop : dripSet.drops)
    {
        key.mix(rounded(2.0 * drop.dx * unit));
        key.mix(rounded(2.0 * drop.dy * unit));
    }
    key.mix((int64_t)dripSet.drops.size());
    key.mix(devW);
    key.mix(devH);
    key.mix(themeChangeCount);
    for (const auto& face : faces)
    {
        key.mix(face.colour);
        key.mix(rounded(4.0 * face.stickerCorners[0].x));
        key.mix(rounded(4.0 * face.stickerCorners[0].y));
        key.mix(rounded(4.0 * face.stickerCorners[2].x));
    }
    g.setOpacity(1.0f);
    // A moving frame is shaded the quicker way; a composite so shaded is never shown as a still one.
    const bool quick = isMovingFrame() && !exactMovingFramesForTesting;
    // An exact composite may serve a moving frame, but a quick one never serves a still frame:
    // when motion stops, the same key still leads to one exact redraw.
    if (key.value == throwedCacheKey && throwedImage.isValid() && (quick || !throwedApproximate))
    {
        drawThrowedComposite(g, O);
        return;
    }

    throwedCacheKey = key.value;
    if (throwedImage.isNull() || throwedImage.getWidth() != devW || throwedImage.getHeight() != devH)
    {
        throwedImage = juce::Image(juce::Image::ARGB, devW, devH, true, juce::SoftwareImageType());
        throwedMask = juce::Image(juce::Image::ARGB, devW, devH, true, juce::SoftwareImageType());
    }
    else
    {
        // Only what the last composite drew needs clearing.
        for (auto* picture : {&throwedImage, &throwedMask})
        {
            // throwedDrawn has to cover all that the last composite drew, or its remains would
            // show through the new picture.
            const auto area = throwedDrawn.getIntersection(picture->getBounds());
            if (area.isEmpty())
                continue;
            juce::Image::BitmapData pixels(*picture, area.getX(), area.getY(), area.getWidth(),
                                           area.getHeight(), juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < area.getHeight(); ++y)
                std::memset(pixels.getLinePointer(y), 0,
                            (size_t)area.getWidth() * (size_t)pixels.pixelStride);
        }
    }
    juce::Rectangle<float> cubeArea;
    for (const auto& face : faces)
        cubeArea =
            cubeArea.isEmpty() ? face.cellPath.getBounds() : cubeArea.getUnion(face.cellPath.getBounds());
    // The rim stroke and antialiasing reach a little past the cells.
    const auto cubePixelArea =
        (cubeArea.expanded(3.0f) * O).getSmallestIntegerContainer().getIntersection(throwedImage.getBounds());
    if (quick)
        drawTurningPlainCube(O, cubePixelArea);
    else
    {
        // This context and the mask's one below each end with their block, before shadeImage reads
        // the pixels.
        juce::Graphics cube(throwedImage);
        cube.addTransform(juce::AffineTransform::scale(O));
        drawPlainCube(cube);
    }
    juce::Rectangle<float> drawn;
    {
        juce::Graphics mask(throwedMask);
        mask.addTransform(juce::AffineTransform::scale(O));
        drawn = drawStrokes(mask, rim, s, topPath, topVisible);
    }
    const float x = s * 0.055f * O;
    // The margin leaves room for the blurred thickness to fade out. With s = 51 and O = 2, x is
    // 5.61 and the margin 13, while three blur passes of radius 3 reach 9 pixels.
    const int margin = juce::roundToInt(2.0f * x) + 2;
    const auto area = (drawn * O).getSmallestIntegerContainer();
    const juce::Rectangle<int> rect{area.getX() - margin, area.getY() - margin,
                                    std::max(area.getWidth() + 2 * margin, 0),
                                    std::max(area.getHeight() + 2 * margin, 0)};
    shadeImage(rect, x, quick);
    throwedApproximate = quick;
    // Antialiasing reaches a little past the mask's bounds.
    throwedDrawn = cubePixelArea.getUnion(rect.expanded(2)).getIntersection(throwedImage.getBounds());
    drawThrowedComposite(g, O);
}

// The composite is clear outside what it drew: only that part goes onto the view.
void CubeView::drawThrowedComposite(juce::Graphics& g, float scale)
{
    juce::Graphics::ScopedSaveState saved(g);
    // The area is in device pixels and the clip in view units, hence the division; the extra unit
    // allows for rounding and resampling at the border.
    g.reduceClipRegion((throwedDrawn.toFloat() / scale).getSmallestIntegerContainer().expanded(1));
    g.setOpacity(1.0f);
    g.drawImageTransformed(throwedImage, juce::AffineTransform::scale(1.0f / scale));
}

// While a layer turns the rest of the cube stands still: it is drawn once per twist into a base, each frame
// starts from the base and redraws, in the usual order, every face reaching into the rows of pixels that the
// turning faces reach. Whole rows are redrawn, so every span is rasterised as in a full drawing.
void CubeView::drawTurningPlainCube(float scale, juce::Rectangle<int> area)
{
    const int w = throwedImage.getWidth(), h = throwedImage.getHeight();
    CacheKey key;
    // mixStillFaces adds the faces outside the turning layer, so the base survives from frame to
    // frame while only that layer moves.
    key.mix(w);
    key.mix(h);
    key.mixBits(scale);
    key.mix(themeChangeCount);
    mixStillFaces(key);
    if (throwedBase.isNull() || throwedBase.getBounds() != throwedImage.getBounds() ||
        key.value != throwedBaseKey)
    {
        throwedBase = juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics base(throwedBase);
        base.addTransform(juce::AffineTransform::scale(scale));
        CubePicturePart still;
        still.drawsFace = [this](const StickerFace& face) { return !isTurning(face); };
        drawPlainCube(base, still);
        throwedBaseKey = key.value;
    }

    const auto rowsOf = [&](const StickerFace& face)
    {
        const auto reach = faceReach(face, themeThrowed);
        // One row is added on each side for antialiasing. At scale 2, a reach from 10.3 to 50.2
        // becomes rows 19 up to, but not including, 102.
        const int top = std::clamp((int)std::floor(reach.getY() * scale) - 1, 0, h);
        const int bottom = std::clamp((int)std::ceil(reach.getBottom() * scale) + 1, 0, h);
        return juce::Rectangle<int>(0, top, w, std::max(bottom - top, 0));
    };
    juce::RectangleList<int> bands;
    for (const auto& face : faces)
        if (isTurning(face))
            bands.add(rowsOf(face));
    {
        // The composite is clear: the base goes in, and the bands are cleared for drawing afresh.
        const juce::Image::BitmapData from(throwedBase, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData to(throwedImage, juce::Image::BitmapData::readWrite);
        // Only area is copied, because the caller has already cleared the rest of the image and
        // has cut area to its bounds.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            std::memcpy(to.getPixelPointer(area.getX(), y), from.getPixelPointer(area.getX(), y),
                        (size_t)area.getWidth() * (size_t)to.pixelStride);
        for (const auto& band : bands)
            for (int y = band.getY(); y < band.getBottom(); ++y)
                std::memset(to.getLinePointer(y), 0, (size_t)w * (size_t)to.pixelStride);
    }
    if (bands.isEmpty())
        return;
    juce::Graphics picture(throwedImage);
    // The clip is set before the scale transform because the bands are in device pixels; the other
    // way round they would be scaled too.
    picture.reduceClipRegion(bands);
    picture.addTransform(juce::AffineTransform::scale(scale));
    CubePicturePart moving;
    // Still faces that reach into a band are drawn again as well, since clearing the band erased
    // their part of it. The clip protects the copied rows outside.
    moving.drawsFace = [&](const StickerFace& face)
    { return isTurning(face) || bands.intersectsRectangle(rowsOf(face)); };
    drawPlainCube(picture, moving);
}

juce::Rectangle<float> CubeView::drawStrokes(juce::Graphics& g,
                                             const std::vector<juce::Point<float>>& rimPoints, float s,
                                             const juce::Path& topPath, bool topVisible)
{
    juce::Rectangle<float> bounds;
    if (rimPoints.size() < 2)
        return bounds;
    if (topVisible)
    {
        // The coat goes in first so that rim, drips and drops replace its smaller thickness where
        // they overlap.
        g.setColour(topCoatMask);
        g.fillPath(topPath);
        bounds = topPath.getBounds();
    }
    g.setColour(thickMask);
    const Rim rim(rimPoints);

    juce::Path band;
    // The outline runs left to right a little above the rim, then back along a wavy lower edge
    // 0.05 s to 0.17 s below it. The result is one closed band.
    for (int t = 0; t <= 40; ++t)
    {
        const auto point = rim.at((float)t / 40.0f) - juce::Point<float>(0.0f, 0.05f * s);
        if (t == 0)
            band.startNewSubPath(point);
        else
            band.lineTo(point);
    }
    for (int t = 40; t >= 0; --t)
    {
        const float w = (float)t / 40.0f;
        band.lineTo(rim.at(w) + juce::Point<float>(0.0f, s * (0.11f + 0.035f * std::sin(21.0f * w) +
                                                              0.025f * std::sin(49.0f * w + 1.0f))));
    }
    band.closeSubPath();
    g.fillPath(band.createPathWithRoundedCorners(0.05f * s));
    bounds = bounds.getUnion(band.getBounds());

    for (const auto& d : dripSet.drips)
    {
        const auto base = rim.at(d.x);
        const float a = 0.35f * d.sway, E = d.height * s, B = s * d.width;
        // With no sway, along points straight down and across to the right; sway turns both by
        // 0.35 of its value in radians.
        const juce::Point<float> along{std::sin(a), std::cos(a)}, across{std::cos(a), -std::sin(a)};
        // The control point moves sideways with the sway, so the drip bends instead of swinging
        // like a rigid bar.
        const auto control = base + along * (E / 2.0f) + across * (d.sway * d.height * s * 0.08f);
        const auto tip = base + along * (E + 0.08f * s);
        const auto axis = [&](float n)
        { return base * ((1 - n) * (1 - n)) + control * (2 * n * (1 - n)) + tip * (n * n); };
        const auto halfWidth = [&](float n)
        {
            // The width is about 1.8 B at the root, narrows quickly, swells by up to 40% around n
            // = 0.82 and closes to zero at the tip through the square root. At n = 0.82 it is
            // about 0.63 B.
            const float bulb = (n - 0.82f) / 0.12f;
            return B * (0.5f + 1.3f * std::pow(1.0f - n, 4.0f)) * (1.0f + 0.4f * std::exp(-bulb * bulb)) *
                   std::sqrt(std::clamp((1.0f - n) / 0.22f, 0.0f, 1.0f));
        };
        juce::Path drip;
        for (int j = 0; j <= 24; ++j)
        {
            const float n = (float)j / 24.0f;
            const auto point = axis(n) - across * halfWidth(n);
            if (j == 0)
                drip.startNewSubPath(point);
            else
                drip.lineTo(point);
        }
        // Coming back up the other side closes the outline into one shape.
        for (int j = 24; j >= 0; --j)
        {
            const float n = (float)j / 24.0f;
            drip.lineTo(axis(n) + across * halfWidth(n));
        }
        drip.closeSubPath();
        g.fillPath(drip);
        bounds = bounds.getUnion(drip.getBounds());
    }

    for (const auto& drop : dripSet.drops)
    {
        // The rim is looked up afresh at each draw, so falling drops move along with a turning
        // cube.
        const auto base = rim.at(std::clamp(drop.x, 0.0f, 1.0f));
        const float w = s * drop.size;
        const juce::Rectangle<float> ellipse{base.x + s * drop.dx - 0.75f * w,
                                             base.y + s * drop.dy - 1.15f * w, 1.5f * w, 2.1f * w};
        g.fillEllipse(ellipse);
        bounds = bounds.getUnion(ellipse);
    }
    return bounds;
}

void CubeView::shadeImage(juce::Rectangle<int> rect, float x, bool quick)
{
    // The rectangle arrives with its margin and may stick out of the images; all later indices
    // count from its cropped corner.
    rect = rect.getIntersection(throwedImage.getBounds()).getIntersection(throwedMask.getBounds());
    if (rect.isEmpty())
        return;
    ++shadingPasses;
    const int w = rect.getWidth(), h = rect.getHeight();
    const size_t count = (size_t)w * (size_t)h;
    // Every element is written before it is read.
    coverageBuffer.resize(count);
    thicknessBuffer.resize(count);
    blurBuffer.resize(count);
    // Shading writes into the same image that it refracts, so it needs this copy: without it, a
    // pixel could look through the liquid at one already shaded.
    cubePixels.resize(count);

    juce::Image::BitmapData mask(throwedMask, rect.getX(), rect.getY(), w, h,
                                 juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData image(throwedImage, rect.getX(), rect.getY(), w, h,
                                  juce::Image::BitmapData::readWrite);
    for (int row = 0; row < h; ++row)
    {
        // The cast is valid because both images were created in the ARGB format.
        const auto* m = reinterpret_cast<const juce::PixelARGB*>(mask.getLinePointer(row));
        const auto* c = reinterpret_cast<const juce::PixelARGB*>(image.getLinePointer(row));
        const size_t start = (size_t)row * (size_t)w;
        size_t col = 0;
#if defined(__SSE2__)
        // Four at a time, as ARGB pixels lie in memory on x86; the cube's pixels are copied as they are.
        std::memcpy(&cubePixels[start], c, (size_t)w * sizeof(uint32_t));
        const __m128i byte = _mm_set1_epi32(0xff);
        const __m128 levels = _mm_set1_ps(255.0f);
        for (; col + 4 <= (size_t)w; col += 4)
        {
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + col));
            const auto share = [&](int shift)
            { return _mm_div_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, shift), byte)), levels); };
            // Shifting by 16 picks out red, the coverage, and by 8 green, the thickness.
            _mm_storeu_ps(&coverageBuffer[start + col], share(16));
            _mm_storeu_ps(&thicknessBuffer[start + col], share(8));
        }
#endif
        for (; col < (size_t)w; ++col)
        {
            const size_t i = start + col;
            coverageBuffer[i] = m[col].getRed() / 255.0f;
            thicknessBuffer[i] = m[col].getGreen() / 255.0f;
            cubePixels[i] = ((uint32_t)c[col].getAlpha() << 24) | ((uint32_t)c[col].getRed() << 16) |
                            ((uint32_t)c[col].getGreen() << 8) | (uint32_t)c[col].getBlue();
        }
    }

    const int r = std::max(1, juce::roundToInt(0.6f * x));
    // Three box passes come close to a Gaussian blur at a cost that does not depend on the radius.
    // Thickness alone is blurred, which rounds the surface, while coverage stays sharp and keeps
    // the liquid's outline crisp.
    for (int pass = 0; pass < 3; ++pass)
    {
        boxFilterRows(thicknessBuffer.data(), blurBuffer.data(), w, h, r);
        boxFilterColumns(blurBuffer.data(), thicknessBuffer.data(), w, h, r, columnSums);
    }

    const auto& tables = absorption();
    // Where the liquid lies flat (no slope) the reflection is the same at every pixel: worked out once.
    volatile float noSlope = 0.0f;
    // Read through a volatile, the zero is unknown to the compiler, so the flat surface is worked
    // out at run time like the sloped ones instead of being folded beforehand.
    const float flatSlope = noSlope;
    const float flatM = 1.0f / std::sqrt(flatSlope * flatSlope + flatSlope * flatSlope + 1.0f);
    const Surface flatSurface = surfaceAt<false>(flatM, flatM * flatSlope, flatM * flatSlope);
    const auto H = [&](int row, int col) { return thicknessBuffer[(size_t)row * (size_t)w + (size_t)col]; };
    // The 0.5 belongs to the difference between two neighbours, which are two pixels apart. With x
    // = 5.61 the factor is about 7.3, so a thickness rising by 0.1 across them gives a slope of
    // -0.73.
    const float slope = 0.5f * 2.6f * x;
    const ShadingRow terms(shadingRow, w);
    // The outermost rows and columns are left out because the slopes read a neighbour on every
    // side.
    for (int row = 1; row <= h - 2; ++row)
    {
        int n = 0;
        for (int col = 1; col <= w - 2; ++col)
        {
#if defined(__SSE2__)
            // Four uncovered pixels in a row are passed over together.
            if (col + 4 <= w - 1 && _mm_movemask_ps(_mm_cmpnlt_ps(
                                        _mm_loadu_ps(&coverageBuffer[(size_t)row * (size_t)w + (size_t)col]),
                                        _mm_set1_ps(0.004f))) == 0)
            {
                // The loop's own increment adds the fourth step.
                col += 3;
                continue;
            }
#endif
            const float coverage = coverageBuffer[(size_t)row * (size_t)w + (size_t)col];
            if (coverage < 0.004f)
                continue;
            // Covered pixels are packed side by side, which lets the loops after this run without
            // testing coverage; col remembers where each one belongs.
            terms.col[n] = (float)col;
            terms.coverage[n] = coverage;
            terms.here[n] = H(row, col);
            terms.sx[n] = -(H(row, col + 1) - H(row, col - 1)) * slope;
            terms.sy[n] = -(H(row + 1, col) - H(row - 1, col)) * slope;
            ++n;
        }
        if (n == 0)
            continue;
        const float py = (float)row / (float)h - 0.22f;
        if (quick)
        {
            int done = 0;
#if defined(__SSE2__)
            done = quickLiquidTermsByFour(terms, n, py, (float)w, x, flatSurface);
#endif
            liquidTerms<true>(terms, done, n, py, (float)w, x, flatSurface);
        }
        else
            liquidTerms<false>(terms, 0, n, py, (float)w, x, flatSurface);

        for (int j = 0; j < n; ++j)
        {
            // A refracted position outside the rectangle takes its nearest edge pixel, as
            // cubePixels holds nothing beyond it.
            const int rc = std::clamp((int)terms.col[j] + (int)terms.offsetX[j], 0, w - 1);
            const int rr = std::clamp(row + (int)terms.offsetY[j], 0, h - 1);
            const uint32_t seen = cubePixels[(size_t)rr * (size_t)w + (size_t)rc];
            terms.seenA[j] = (float)(seen >> 24);
            terms.seenR[j] = (float)((seen >> 16) & 0xffu);
            terms.seenG[j] = (float)((seen >> 8) & 0xffu);
            terms.seenB[j] = (float)(seen & 0xffu);
            // Truncation gives floor's index: below 0 both are clamped to 0.
            const size_t k = (size_t)std::clamp((int)(256.0f * terms.here[j]), 0, 256);
            // The index comes from the blurred thickness, so colour deepens smoothly from the edge
            // of a drip inwards.
            terms.throughR[j] = tables.red[k];
            terms.throughG[j] = tables.green[k];
            terms.throughB[j] = tables.blue[k];
        }
        auto* out = reinterpret_cast<juce::PixelARGB*>(image.getLinePointer(row));
        int done = 0;
#if defined(__SSE2__)
        done = shadedPixelsByFour(terms, n, image.getLinePointer(row));
#endif
        // Takes over at the first pixel the four-wide loop left, or does the whole row where SSE2
        // is not available.
        shadedPixels(terms, done, n, out);
    }
}

} // namespace quorvane

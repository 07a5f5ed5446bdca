#include "CubeView.h"

#include "visuals/ThemePalette.h"

#include <algorithm>
#include <array>
#include <cmath>

// The THROWED cube: purple liquid poured over the cube, with drips that wobble and let go of drops. The
// cube and the liquid's mask are drawn into two images; a per-pixel pass then refracts the cube through the
// liquid, absorbs by thickness and adds Fresnel reflection and highlights. The composite is cached and only
// redrawn when a drip, a drop, the cube or the size moved.
namespace quorvane
{

namespace
{
constexpr double topHalfSize = 1.545; // the cube's half-size times the sticker scale
const juce::Colour topCoatMask{0xffff6a00u};
const juce::Colour thickMask{0xffffff00u};

struct CacheKey
{
    uint64_t value = 0x14650fb0739d0383ull;
    void mix(int64_t x) noexcept { value = (value ^ (uint64_t)x) * 0x100000001b3ull; }
};

int64_t rounded(double v) noexcept
{
    return (int64_t)std::llround(v);
}

// Light absorbed per channel by thickness: green most, blue least.
struct Absorption
{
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
    static const Absorption tables;
    return tables;
}

float lobe(float q, float sigma) noexcept
{
    return q / sigma > 9.0f ? 0.0f : std::exp(-q / sigma);
}

// Running box filter of width 2r + 1 with clamped edges, over n values spaced by stride.
void boxFilter(const float* in, float* out, int n, int stride, int r)
{
    if (n <= 0)
        return;
    const float scale = 1.0f / (float)(2 * r + 1);
    const auto at = [&](int i) { return in[(size_t)std::clamp(i, 0, n - 1) * (size_t)stride]; };
    float sum = 0.0f;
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
    for (; i < n; ++i)
    {
        out[(size_t)i * (size_t)stride] = sum * scale;
        sum += at(i + r + 1) - at(i - r);
    }
}

// boxFilter down every column of a w x h image at once, row by row for the memory's sake; each column gets
// the very sums that boxFilter would give it.
void boxFilterColumns(const float* in, float* out, int w, int h, int r, std::vector<float>& sums)
{
    if (h <= 0 || w <= 0)
        return;
    const float scale = 1.0f / (float)(2 * r + 1);
    const auto row = [&](int i) { return in + (size_t)std::clamp(i, 0, h - 1) * (size_t)w; };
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

Surface surfaceAt(float M, float nx, float ny) noexcept
{
    const float Wr = 2.0f * M * nx, U = -2.0f * M * ny;
    const float sky = std::clamp(U + 0.25f, 0.0f, 1.0f);
    const float flat = 2.0f * M * M - 1.0f > 0.99f ? 0.0f : 1.0f;
    const float band = std::clamp(1.0f - 1.5f * std::abs(U), 0.0f, 1.0f);
    const float Z = lobe(juce::square(U - 0.05f) + juce::square(Wr + 0.05f), 0.004f);
    const float A1 = lobe(juce::square(U - 0.15f) + juce::square(Wr - 0.55f), 0.01f);
    const float A2 = lobe(juce::square(U - 0.42f) + juce::square(Wr + 0.32f), 0.018f);
    const float A3 = lobe(juce::square(Wr + 0.42f), 0.012f);
    const float A4 = lobe(juce::square(Wr + 0.3f), 0.06f);
    const float F = 0.03f + 0.9f * std::pow(1.0f - M, 3.0f);
    const float spec = (1.3f * A3 + 0.35f * A4) * band + 2.6f * A2 + 1.2f * A1 + 0.25f * Z * flat;
    return {sky, spec, F};
}

// A point along the rim polyline, f from 0 to 1 of its length.
struct Rim
{
    const std::vector<juce::Point<float>>& points;
    std::vector<float> cumulative;

    explicit Rim(const std::vector<juce::Point<float>>& p) : points(p), cumulative(p.size(), 0.0f)
    {
        for (size_t j = 1; j < p.size(); ++j)
            cumulative[j] = cumulative[j - 1] + p[j].getDistanceFrom(p[j - 1]);
    }

    juce::Point<float> at(float f) const
    {
        const float v = f * cumulative.back();
        size_t j = 1;
        while (j < points.size() - 1 && v > cumulative[j])
            ++j;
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
        d.lift += (r2 * 0.9f + 0.4f) * gain * (d.height * 0.5f + 0.5f);
    }
}

void CubeView::stepParticles(double elapsed)
{
    const float dt = (float)std::clamp(elapsed, 0.0, 0.05);
    const float decay = std::exp(-2.5f * dt), dropChance = 0.15f * dt;
    for (auto& d : dripSet.drips)
    {
        d.swayVelocity += (-38.0f * d.sway - 2.6f * d.swayVelocity) * dt;
        d.sway += d.swayVelocity * dt;
        d.lift *= decay;
        d.height += ((d.restHeight - d.height) * 0.35f + d.lift) * dt;

        const auto release = [&d, this](float vx, float vy, float size)
        {
            const float a = 0.35f * d.sway;
            dripSet.drops.push_back(
                {std::sin(a) * d.height, std::cos(a) * d.height + 0.08f + 0.4f * d.width, vx, vy, size, d.x});
        };
        if (d.height > 1.55f * d.restHeight + 0.5f)
        {
            release(0.08f * d.swayVelocity, 0.6f * d.lift, 0.95f * d.width);
            d.lift = 0.0f;
            d.height = 0.45f * d.restHeight;
        }
        else if (d.restHeight > 2.0f && d.height > 0.97f * d.restHeight)
        {
            const float r = std::min(dripSet.random.nextFloat(), 0.9999999f);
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
        visible[k] = toView(normal).z > 0.02;
    }
    std::vector<juce::Point<float>> rim;
    for (size_t k = 0; k < 4; ++k)
        if (visible[k] && !visible[(k + 3) % 4])
        {
            rim.push_back(p[k]);
            for (size_t t = k; visible[t] && rim.size() < 5; t = (t + 1) % 4)
                rim.push_back(p[(t + 1) % 4]);
            break;
        }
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
    if (key.value == throwedCacheKey && throwedImage.isValid())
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
        throwedImage.clear(throwedDrawn);
        throwedMask.clear(throwedDrawn);
    }
    juce::Rectangle<float> cubeArea;
    {
        juce::Graphics cube(throwedImage);
        cube.addTransform(juce::AffineTransform::scale(O));
        drawPlainCube(cube);
        for (const auto& face : faces)
            cubeArea =
                cubeArea.isEmpty() ? face.cellPath.getBounds() : cubeArea.getUnion(face.cellPath.getBounds());
    }
    juce::Rectangle<float> drawn;
    {
        juce::Graphics mask(throwedMask);
        mask.addTransform(juce::AffineTransform::scale(O));
        drawn = drawStrokes(mask, rim, s, topPath, topVisible);
    }
    const float x = s * 0.055f * O;
    const int margin = juce::roundToInt(2.0f * x) + 2;
    const auto area = (drawn * O).getSmallestIntegerContainer();
    const juce::Rectangle<int> rect{area.getX() - margin, area.getY() - margin,
                                    std::max(area.getWidth() + 2 * margin, 0),
                                    std::max(area.getHeight() + 2 * margin, 0)};
    shadeImage(rect, x);
    // The rim stroke and antialiasing reach a little past the cells and the mask's bounds.
    throwedDrawn = (cubeArea.expanded(3.0f) * O)
                       .getSmallestIntegerContainer()
                       .getUnion(rect.expanded(2))
                       .getIntersection(throwedImage.getBounds());
    drawThrowedComposite(g, O);
}

// The composite is clear outside what it drew: only that part goes onto the view.
void CubeView::drawThrowedComposite(juce::Graphics& g, float scale)
{
    juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion((throwedDrawn.toFloat() / scale).getSmallestIntegerContainer().expanded(1));
    g.setOpacity(1.0f);
    g.drawImageTransformed(throwedImage, juce::AffineTransform::scale(1.0f / scale));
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
        g.setColour(topCoatMask);
        g.fillPath(topPath);
        bounds = topPath.getBounds();
    }
    g.setColour(thickMask);
    const Rim rim(rimPoints);

    juce::Path band;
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
        const juce::Point<float> along{std::sin(a), std::cos(a)}, across{std::cos(a), -std::sin(a)};
        const auto control = base + along * (E / 2.0f) + across * (d.sway * d.height * s * 0.08f);
        const auto tip = base + along * (E + 0.08f * s);
        const auto axis = [&](float n)
        { return base * ((1 - n) * (1 - n)) + control * (2 * n * (1 - n)) + tip * (n * n); };
        const auto halfWidth = [&](float n)
        {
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
        const auto base = rim.at(std::clamp(drop.x, 0.0f, 1.0f));
        const float w = s * drop.size;
        const juce::Rectangle<float> ellipse{base.x + s * drop.dx - 0.75f * w,
                                             base.y + s * drop.dy - 1.15f * w, 1.5f * w, 2.1f * w};
        g.fillEllipse(ellipse);
        bounds = bounds.getUnion(ellipse);
    }
    return bounds;
}

void CubeView::shadeImage(juce::Rectangle<int> rect, float x)
{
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
    cubePixels.resize(count);

    juce::Image::BitmapData mask(throwedMask, rect.getX(), rect.getY(), w, h,
                                 juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData image(throwedImage, rect.getX(), rect.getY(), w, h,
                                  juce::Image::BitmapData::readWrite);
    for (int row = 0; row < h; ++row)
    {
        const auto* m = reinterpret_cast<const juce::PixelARGB*>(mask.getLinePointer(row));
        const auto* c = reinterpret_cast<const juce::PixelARGB*>(image.getLinePointer(row));
        const size_t start = (size_t)row * (size_t)w;
        for (size_t col = 0; col < (size_t)w; ++col)
        {
            const size_t i = start + col;
            coverageBuffer[i] = m[col].getRed() / 255.0f;
            thicknessBuffer[i] = m[col].getGreen() / 255.0f;
            cubePixels[i] = ((uint32_t)c[col].getAlpha() << 24) | ((uint32_t)c[col].getRed() << 16) |
                            ((uint32_t)c[col].getGreen() << 8) | (uint32_t)c[col].getBlue();
        }
    }

    const int r = std::max(1, juce::roundToInt(0.6f * x));
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int row = 0; row < h; ++row)
            boxFilter(&thicknessBuffer[(size_t)row * (size_t)w], &blurBuffer[(size_t)row * (size_t)w], w, 1,
                      r);
        boxFilterColumns(blurBuffer.data(), thicknessBuffer.data(), w, h, r, columnSums);
    }

    const auto& tables = absorption();
    // Where the liquid lies flat (no slope) the reflection is the same at every pixel: worked out once.
    volatile float noSlope = 0.0f;
    const float flatSlope = noSlope;
    const float flatM = 1.0f / std::sqrt(flatSlope * flatSlope + flatSlope * flatSlope + 1.0f);
    const Surface flatSurface = surfaceAt(flatM, flatM * flatSlope, flatM * flatSlope);
    const auto H = [&](int row, int col) { return thicknessBuffer[(size_t)row * (size_t)w + (size_t)col]; };
    const float slope = 0.5f * 2.6f * x;
    for (int row = 1; row <= h - 2; ++row)
        for (int col = 1; col <= w - 2; ++col)
        {
            const size_t i = (size_t)row * (size_t)w + (size_t)col;
            const float coverage = coverageBuffer[i];
            if (coverage < 0.004f)
                continue;
            const float sx = -(H(row, col + 1) - H(row, col - 1)) * slope;
            const float sy = -(H(row + 1, col) - H(row - 1, col)) * slope;
            const float M = 1.0f / std::sqrt(sx * sx + sy * sy + 1.0f);
            const float nx = M * sx, ny = M * sy;

            const int rc = std::clamp(col + juce::roundToInt(0.9f * x * nx), 0, w - 1);
            const int rr = std::clamp(row + juce::roundToInt(0.9f * x * ny), 0, h - 1);
            const uint32_t seen = cubePixels[(size_t)rr * (size_t)w + (size_t)rc];
            const float a = (float)(seen >> 24) / 255.0f;
            float cr = 0.03f, cg = 0.01f, cb = 0.06f;
            if (a > 0.01f)
            {
                cr = (float)((seen >> 16) & 0xffu) / 255.0f / a;
                cg = (float)((seen >> 8) & 0xffu) / 255.0f / a;
                cb = (float)(seen & 0xffu) / 255.0f / a;
            }

            const bool flatHere = sx == 0.0f && sy == 0.0f;
            const Surface surface = flatHere ? flatSurface : surfaceAt(M, nx, ny);
            const float sky = surface.sky, spec = surface.spec, F = surface.fresnel;
            const float px = (float)col / (float)w - 0.36f, py = (float)row / (float)h - 0.22f;
            const float S = lobe(2.0f * py * py + px * px, 0.03f);
            const float here = H(row, col);
            const float thin = here < 0.6f ? 1.0f : 0.4f;
            const float Hl = spec + 0.22f * S * (flatHere ? 1.0f : std::pow(M, 8.0f)) * thin;
            const size_t k = (size_t)std::clamp((int)std::floor(256.0f * here), 0, 256);
            const float TR = tables.red[k], TG = tables.green[k], TB = tables.blue[k];
            const float lr = (1 - F) * ((1 - TR) * 0.58f * 0.6f + TR * cr) + F * (0.07f + 0.62f * sky) + Hl;
            const float lg =
                (1 - F) * ((1 - TG) * 0.16f * 0.6f + TG * cg) + F * (0.03f + 0.55f * sky) + 0.92f * Hl;
            const float lb = (1 - F) * ((1 - TB) * 0.98f * 0.6f + TB * cb) + F * (0.12f + 0.8f * sky) + Hl;

            const auto channel = [&](float c, float liquid)
            {
                const float v =
                    255.0f * ((1.0f - coverage) * c * a + coverage * std::clamp(liquid, 0.0f, 1.0f));
                return (juce::uint8)std::clamp(juce::roundToInt(v), 0, 255);
            };
            const auto alpha = (juce::uint8)juce::roundToInt(
                255.0f * std::clamp((1.0f - coverage) * a + coverage, 0.0f, 1.0f));
            auto* out = reinterpret_cast<juce::PixelARGB*>(image.getPixelPointer(col, row));
            out->setARGB(alpha, channel(cr, lr), channel(cg, lg), channel(cb, lb));
        }
}

} // namespace quorvane

#include "RealFft.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane
{

namespace
{
constexpr double pi = 3.14159265358979323846264338327950288;
}

void RealFft::prepare(int order)
{
    order = std::clamp(order, 0, 20);
    size = order > 0 ? 1 << order : 0;
    half = size / 2;

    stageTwiddles.clear();
    for (int h = 1; h < half; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = pi * j / h;
            stageTwiddles.push_back((float)std::cos(angle));
            stageTwiddles.push_back((float)-std::sin(angle));
        }

    realTwiddles.clear();
    for (int k = 0; k <= half / 2; ++k)
    {
        const double angle = 2.0 * pi * k / std::max(size, 1);
        realTwiddles.push_back((float)std::cos(angle));
        realTwiddles.push_back((float)-std::sin(angle));
    }

    swaps.clear();
    const int bits = std::max(order - 1, 0);
    for (std::uint32_t i = 0; i < (std::uint32_t)half; ++i)
    {
        std::uint32_t reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        if (i < reversed)
        {
            swaps.push_back(i);
            swaps.push_back(reversed);
        }
    }
}

template <bool inverse> void RealFft::transform(float* data) const noexcept
{
    for (size_t s = 0; s < swaps.size(); s += 2)
    {
        float* a = data + 2 * swaps[s];
        float* b = data + 2 * swaps[s + 1];
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
    }

    // Decimation in time. The first two stages (twiddles 1 and -i) run as one radix-4 pass.
    if (half == 2)
    {
        const float ar = data[0], ai = data[1], br = data[2], bi = data[3];
        data[0] = ar + br;
        data[1] = ai + bi;
        data[2] = ar - br;
        data[3] = ai - bi;
        return;
    }
    if (half >= 4)
        for (int s = 0; s < half; s += 4)
        {
            float* p = data + 2 * s;
            const float s0r = p[0] + p[2], s0i = p[1] + p[3];
            const float d0r = p[0] - p[2], d0i = p[1] - p[3];
            const float s1r = p[4] + p[6], s1i = p[5] + p[7];
            const float d1r = p[4] - p[6], d1i = p[5] - p[7];
            // d1 turned by -i (forward) or +i (inverse)
            const float tr = inverse ? -d1i : d1i, ti = inverse ? d1r : -d1r;
            p[0] = s0r + s1r;
            p[1] = s0i + s1i;
            p[4] = s0r - s1r;
            p[5] = s0i - s1i;
            p[2] = d0r + tr;
            p[3] = d0i + ti;
            p[6] = d0r - tr;
            p[7] = d0i - ti;
        }
    const float* twiddles = stageTwiddles.data() + 6;
    for (int h = 4; h < half; h *= 2)
    {
        for (int s = 0; s < half; s += 2 * h)
        {
            float* a = data + 2 * s;
            float* b = a + 2 * h;
            for (int j = 0; j < h; ++j)
            {
                const float wr = twiddles[2 * j];
                const float wi = inverse ? -twiddles[2 * j + 1] : twiddles[2 * j + 1];
                const float br = b[2 * j], bi = b[2 * j + 1];
                const float tr = wr * br - wi * bi;
                const float ti = wr * bi + wi * br;
                const float ar = a[2 * j], ai = a[2 * j + 1];
                a[2 * j] = ar + tr;
                a[2 * j + 1] = ai + ti;
                b[2 * j] = ar - tr;
                b[2 * j + 1] = ai - ti;
            }
        }
        twiddles += 2 * h;
    }
}

// The even and odd samples go in as one complex sequence of half the length; its spectrum Z splits into
// the even part E[k] = (Z[k] + conj Z[m - k]) / 2 and the odd part O[k] = (Z[k] - conj Z[m - k]) / 2i, and
// X[k] = E[k] + W^k O[k], X[m - k] = conj(E[k] - W^k O[k]) with W = e^(-2 i pi / size).
void RealFft::forward(float* data) const noexcept
{
    if (size < 2)
        return;
    transform<false>(data);
    const int m = half;
    const float z0r = data[0], z0i = data[1];
    data[0] = z0r + z0i;
    data[1] = 0.0f;
    data[2 * m] = z0r - z0i;
    data[2 * m + 1] = 0.0f;
    for (int k = 1; k <= m / 2; ++k)
    {
        const int j = m - k;
        const float ar = data[2 * k], ai = data[2 * k + 1];
        const float br = data[2 * j], bi = -data[2 * j + 1];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
        const float odr = 0.5f * (ai - bi), odi = -0.5f * (ar - br);
        const float wr = realTwiddles[(size_t)(2 * k)], wi = realTwiddles[(size_t)(2 * k + 1)];
        const float tr = wr * odr - wi * odi, ti = wr * odi + wi * odr;
        data[2 * k] = er + tr;
        data[2 * k + 1] = ei + ti;
        if (j != k)
        {
            data[2 * j] = er - tr;
            data[2 * j + 1] = ti - ei;
        }
    }
}

// The forward split run backwards: E and O from X[k] and conj X[m - k], Z[k] = E[k] + i O[k], scaled
// so that the unscaled inverse of half the length ends at the samples.
void RealFft::inverse(float* data) const noexcept
{
    if (size < 2)
        return;
    const int m = half;
    const float scale = 1.0f / (float)size;
    const float r0 = data[0], rm = data[2 * m];
    data[0] = (r0 + rm) * scale;
    data[1] = (r0 - rm) * scale;
    for (int k = 1; k <= m / 2; ++k)
    {
        const int j = m - k;
        const float ar = data[2 * k], ai = data[2 * k + 1];
        const float br = data[2 * j], bi = -data[2 * j + 1];
        const float er = (ar + br) * scale, ei = (ai + bi) * scale;
        const float dr = (ar - br) * scale, di = (ai - bi) * scale;
        const float wr = realTwiddles[(size_t)(2 * k)], wi = realTwiddles[(size_t)(2 * k + 1)];
        const float odr = dr * wr + di * wi, odi = di * wr - dr * wi; // (a - b) conj W^k
        data[2 * k] = er - odi;
        data[2 * k + 1] = ei + odr;
        if (j != k)
        {
            data[2 * j] = er + odi;
            data[2 * j + 1] = odr - ei;
        }
    }
    transform<true>(data);
}

} // namespace quorvane

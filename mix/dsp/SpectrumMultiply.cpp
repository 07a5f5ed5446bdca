#include "SpectrumMultiply.h"

#include "CpuFeatures.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#define QV_SPECTRUM_X86 1
#endif

namespace quorvane::mix
{

namespace
{
// The plain form: re = ar br - ai bi, im = ar bi + ai br, each then added to the sum. The vector forms
// below do these operations in this order on every bin (no fused multiply-add), so all agree bit for bit.
void multiplyAddPlain(float* acc, const float* a, const float* b, int from, int bins) noexcept
{
    for (int k = from; k < bins; ++k)
    {
        const float ar = a[2 * k], ai = a[2 * k + 1];
        const float br = b[2 * k], bi = b[2 * k + 1];
        acc[2 * k] += ar * br - ai * bi;
        acc[2 * k + 1] += ar * bi + ai * br;
    }
}

#if defined(QV_SPECTRUM_X86)
// Two bins a register: [ar ar ar' ar'] [br bi br' bi'] and [ai ai ai' ai'] [bi br bi' br']; the sign mask
// turns the second product's even lanes negative, and x + (-y) is exactly x - y.
int multiplyAddSse(float* acc, const float* const* a, const float* const* b, int terms, int from,
                   int bins) noexcept
{
    constexpr int width = 16; // bins per pass, eight registers of sums
    const __m128 evenSign = _mm_castsi128_ps(_mm_setr_epi32((int)0x80000000u, 0, (int)0x80000000u, 0));
    int k = from;
    for (; k + width <= bins; k += width)
    {
        __m128 sum[width / 2];
        for (int r = 0; r < width / 2; ++r)
            sum[r] = _mm_loadu_ps(acc + 2 * k + 4 * r);
        for (int t = 0; t < terms; ++t)
        {
            const float* pa = a[t] + 2 * k;
            const float* pb = b[t] + 2 * k;
            for (int r = 0; r < width / 2; ++r)
            {
                const __m128 va = _mm_loadu_ps(pa + 4 * r);
                const __m128 vb = _mm_loadu_ps(pb + 4 * r);
                const __m128 p = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(2, 2, 0, 0)), vb);
                const __m128 q = _mm_mul_ps(_mm_shuffle_ps(va, va, _MM_SHUFFLE(3, 3, 1, 1)),
                                            _mm_shuffle_ps(vb, vb, _MM_SHUFFLE(2, 3, 0, 1)));
                sum[r] = _mm_add_ps(sum[r], _mm_add_ps(p, _mm_xor_ps(q, evenSign)));
            }
        }
        for (int r = 0; r < width / 2; ++r)
            _mm_storeu_ps(acc + 2 * k + 4 * r, sum[r]);
    }
    return k;
}

// Four bins a register; addsub gives p - q in the even lanes and p + q in the odd ones.
__attribute__((target("avx"))) int multiplyAddAvx(float* acc, const float* const* a, const float* const* b,
                                                  int terms, int bins) noexcept
{
    constexpr int width = 32; // bins per pass, eight registers of sums
    int k = 0;
    for (; k + width <= bins; k += width)
    {
        __m256 sum[width / 4];
        for (int r = 0; r < width / 4; ++r)
            sum[r] = _mm256_loadu_ps(acc + 2 * k + 8 * r);
        for (int t = 0; t < terms; ++t)
        {
            const float* pa = a[t] + 2 * k;
            const float* pb = b[t] + 2 * k;
            for (int r = 0; r < width / 4; ++r)
            {
                const __m256 va = _mm256_loadu_ps(pa + 8 * r);
                const __m256 vb = _mm256_loadu_ps(pb + 8 * r);
                const __m256 p = _mm256_mul_ps(_mm256_moveldup_ps(va), vb);
                const __m256 q = _mm256_mul_ps(_mm256_movehdup_ps(va), _mm256_permute_ps(vb, 0xb1));
                sum[r] = _mm256_add_ps(sum[r], _mm256_addsub_ps(p, q));
            }
        }
        for (int r = 0; r < width / 4; ++r)
            _mm256_storeu_ps(acc + 2 * k + 8 * r, sum[r]);
    }
    return k;
}

#endif
} // namespace

void multiplyAddSpectra(float* acc, const float* const* a, const float* const* b, int terms,
                        int bins) noexcept
{
    if (terms <= 0 || bins <= 0)
        return;
    int done = 0;
#if defined(QV_SPECTRUM_X86)
    if (cpuHasAvx())
        done = multiplyAddAvx(acc, a, b, terms, bins);
    done = multiplyAddSse(acc, a, b, terms, done, bins);
#endif
    if (done < bins)
        for (int t = 0; t < terms; ++t)
            multiplyAddPlain(acc, a[t], b[t], done, bins);
}

} // namespace quorvane::mix

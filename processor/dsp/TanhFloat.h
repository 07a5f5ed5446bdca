#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane
{

// Single-precision tanh that gives, for every float, the very float the C library's tanhf gives on the
// systems the renders are recorded on (tanh(x) = 1 - 2 / (expm1(2|x|) + 2), or -t / (t + 2) with
// t = expm1(-2|x|) below 1, every step rounded to float in the same order). Checked against std::tanh
// over all 2^32 floats, with and without flushed denormals. It is inline and runs four lanes at once, so
// a stage saturating a block or a stereo pair pays about one call instead of one per sample.
// The reduction and polynomial steps are those of Sun's fdlibm expm1f/tanhf, on which the library's are
// built: "Copyright (C) 1993 by Sun Microsystems, Inc. All rights reserved. Developed at SunPro, a Sun
// Microsystems, Inc. business. Permission to use, copy, modify, and distribute this software is freely
// granted, provided that this notice is preserved."
namespace tanhfloat
{

#if defined(__SSE2__)

inline __m128 tanh4(__m128 x) noexcept
{
    const __m128i signBit = _mm_set1_epi32((int)0x80000000u);
    const __m128i jx = _mm_castps_si128(x);
    const __m128i ix = _mm_andnot_si128(signBit, jx);
    const __m128 ax = _mm_castsi128_ps(ix);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 two = _mm_set1_ps(2.0f);

    // From |x| = 1 on the argument of expm1 is 2|x|, below it -2|x|.
    const __m128i atLeastOne = _mm_cmpgt_epi32(ix, _mm_set1_epi32(0x3f7fffff));
    const __m128 twoAx = _mm_mul_ps(two, ax);
    const __m128 negative = _mm_xor_ps(twoAx, _mm_castsi128_ps(signBit));
    const __m128 a = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(atLeastOne), twoAx),
                               _mm_andnot_ps(_mm_castsi128_ps(atLeastOne), negative));
    const __m128i ha = _mm_castps_si128(twoAx); // |a|: both arguments share it

    // expm1(a): a = k ln2 + r, with k = 0 up to 0.5 ln2, the sign of a up to 1.5 ln2, then rounded.
    const __m128i reduce = _mm_cmpgt_epi32(ha, _mm_set1_epi32(0x3eb17218));
    const __m128i nearest = _mm_cmpgt_epi32(ha, _mm_set1_epi32(0x3f851591));
    const __m128 half = _mm_or_ps(_mm_set1_ps(0.5f), _mm_and_ps(a, _mm_castsi128_ps(signBit)));
    const __m128i kRounded =
        _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(1.4426950216e+00f), a), half));
    const __m128i kSign = _mm_or_si128(_mm_srai_epi32(_mm_castps_si128(a), 31), _mm_set1_epi32(1));
    const __m128i k = _mm_and_si128(
        reduce, _mm_or_si128(_mm_and_si128(nearest, kRounded), _mm_andnot_si128(nearest, kSign)));
    const __m128 t = _mm_cvtepi32_ps(k);
    const __m128 hi = _mm_sub_ps(a, _mm_mul_ps(t, _mm_set1_ps(6.9313812256e-01f)));
    const __m128 lo = _mm_mul_ps(t, _mm_set1_ps(9.0580006145e-06f));
    const __m128 r = _mm_sub_ps(hi, lo);
    const __m128 c = _mm_sub_ps(_mm_sub_ps(hi, r), lo);

    const __m128 hfx = _mm_mul_ps(_mm_set1_ps(0.5f), r);
    const __m128 hxs = _mm_mul_ps(r, hfx);
    __m128 p = _mm_set1_ps(-2.0109921195e-07f);
    p = _mm_add_ps(_mm_set1_ps(4.0082177293e-06f), _mm_mul_ps(hxs, p));
    p = _mm_add_ps(_mm_set1_ps(-7.9365076090e-05f), _mm_mul_ps(hxs, p));
    p = _mm_add_ps(_mm_set1_ps(1.5873016091e-03f), _mm_mul_ps(hxs, p));
    p = _mm_add_ps(_mm_set1_ps(-3.3333335072e-02f), _mm_mul_ps(hxs, p));
    const __m128 r1 = _mm_add_ps(one, _mm_mul_ps(hxs, p));
    const __m128 tt = _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(r1, hfx));
    const __m128 e =
        _mm_mul_ps(hxs, _mm_div_ps(_mm_sub_ps(r1, tt), _mm_sub_ps(_mm_set1_ps(6.0f), _mm_mul_ps(r, tt))));

    // k = 0
    const __m128 m0 = _mm_sub_ps(r, _mm_sub_ps(_mm_mul_ps(r, e), hxs));
    // k != 0
    const __m128 e2 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(r, _mm_sub_ps(e, c)), c), hxs);
    const __m128 mMinusOne = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5f), _mm_sub_ps(r, e2)), _mm_set1_ps(0.5f));
    const __m128i scale = _mm_slli_epi32(k, 23);
    const __m128 power = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(0x7f), k), 23)); // 2^-k
    const __m128 yFar =
        _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(_mm_sub_ps(one, _mm_sub_ps(e2, r))), scale));
    const __m128 mFar = _mm_sub_ps(yFar, one);
    const __m128 mSmallK = _mm_castsi128_ps(
        _mm_add_epi32(_mm_castps_si128(_mm_sub_ps(_mm_sub_ps(one, power), _mm_sub_ps(e2, r))), scale));
    const __m128 mLargeK = _mm_castsi128_ps(
        _mm_add_epi32(_mm_castps_si128(_mm_add_ps(_mm_sub_ps(r, _mm_add_ps(e2, power)), one)), scale));

    const auto pick = [](__m128i mask, __m128 yes, __m128 no)
    { return _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(mask), yes), _mm_andnot_ps(_mm_castsi128_ps(mask), no)); };
    const __m128i kIsZero = _mm_cmpeq_epi32(k, _mm_setzero_si128());
    const __m128i kIsMinusOne = _mm_cmpeq_epi32(k, _mm_set1_epi32(-1));
    const __m128i far =
        _mm_or_si128(_mm_cmplt_epi32(k, _mm_set1_epi32(-1)), _mm_cmpgt_epi32(k, _mm_set1_epi32(56)));
    const __m128i smallK = _mm_cmplt_epi32(k, _mm_set1_epi32(23));
    __m128 m = pick(smallK, mSmallK, mLargeK);
    m = pick(far, mFar, m);
    m = pick(kIsMinusOne, mMinusOne, m);
    m = pick(kIsZero, m0, m);
    m = pick(_mm_cmplt_epi32(ha, _mm_set1_epi32(0x33000000)), a, m); // expm1(a) = a below 2^-25

    const __m128 zUp = _mm_sub_ps(one, _mm_div_ps(two, _mm_add_ps(m, two)));
    const __m128 zDown = _mm_div_ps(_mm_xor_ps(m, _mm_castsi128_ps(signBit)), _mm_add_ps(m, two));
    __m128 z = pick(atLeastOne, zUp, zDown);
    z = pick(_mm_cmpgt_epi32(ix, _mm_set1_epi32(0x41afffff)), one, z); // 22 and beyond, infinity too
    z = _mm_xor_ps(z, _mm_castsi128_ps(_mm_and_si128(jx, signBit)));
    z = pick(_mm_cmplt_epi32(ix, _mm_set1_epi32(0x24000000)), _mm_mul_ps(x, _mm_add_ps(one, x)), z);
    z = pick(_mm_cmpeq_epi32(ix, _mm_setzero_si128()), x, z);

    const int nans = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(ix, _mm_set1_epi32(0x7f800000))));
    if (nans != 0)
    {
        alignas(16) float lanes[4], inputs[4];
        _mm_store_ps(lanes, z);
        _mm_store_ps(inputs, x);
        for (int i = 0; i < 4; ++i)
            if ((nans & (1 << i)) != 0)
                lanes[i] = std::tanh(inputs[i]);
        z = _mm_load_ps(lanes);
    }
    return z;
}

#endif

} // namespace tanhfloat

// tanh of a pair, in place: a stereo sample.
inline void tanhPair(float& left, float& right) noexcept
{
#if defined(__SSE2__)
    const __m128 z = tanhfloat::tanh4(_mm_setr_ps(left, right, 0.0f, 0.0f));
    left = _mm_cvtss_f32(z);
    right = _mm_cvtss_f32(_mm_shuffle_ps(z, z, 1));
#else
    left = std::tanh(left);
    right = std::tanh(right);
#endif
}

inline float tanhFloat(float x) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtss_f32(tanhfloat::tanh4(_mm_set_ss(x)));
#else
    return std::tanh(x);
#endif
}

// tanh of every sample, in place.
inline void tanhInPlace(float* data, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(data + i, tanhfloat::tanh4(_mm_loadu_ps(data + i)));
#endif
    for (; i < n; ++i)
        data[i] = tanhFloat(data[i]);
}

} // namespace quorvane

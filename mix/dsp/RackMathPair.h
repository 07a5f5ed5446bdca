#pragma once

#include "RackMath.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace quorvane::mix::rackmath
{

// rackmath's functions on two values side by side in SSE2: each lane takes the scalar form's operations
// in its order, so it gives the scalar bits.

// exp2 for x in [-1000, 1000] (no range checks).
inline __m128d exp2PairInRange(__m128d x) noexcept
{
    const __m128i n = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(64.0)), _mm_set1_pd(65536.5)));
    const __m128d whole = _mm_cvtepi32_pd(_mm_sub_epi32(n, _mm_set1_epi32(65536)));
    const __m128d r = _mm_mul_pd(_mm_sub_pd(x, _mm_mul_pd(whole, _mm_set1_pd(1.0 / 64.0))),
                                 _mm_set1_pd((double)detail::ln2));
    __m128d p = _mm_add_pd(_mm_set1_pd(1.0 / 6.0), _mm_mul_pd(r, _mm_set1_pd(1.0 / 24.0)));
    p = _mm_add_pd(_mm_set1_pd(0.5), _mm_mul_pd(r, p));
    p = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(r, p));
    p = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(r, p));
    const int n0 = _mm_cvtsi128_si32(n), n1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(n, 1));
    const __m128d table = _mm_set_pd(detail::tables.exp2[n1 & 63], detail::tables.exp2[n0 & 63]);
    const __m128i k = _mm_sub_epi32(_mm_srai_epi32(n, 6), _mm_set1_epi32(1));
    const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_unpacklo_epi32(k, _mm_setzero_si128()), 52));
    return _mm_mul_pd(_mm_mul_pd(p, table), scale);
}

// exp2 with the scalar form's range checks: 0 below -1000, capped at 2^1000, NaN stays NaN.
inline __m128d exp2Pair(__m128d x) noexcept
{
    const __m128d below = _mm_cmplt_pd(x, _mm_set1_pd(-1000.0));
    const __m128d isNan = _mm_cmpunord_pd(x, x);
    // Lanes outside the range run on 0 and are replaced after.
    const __m128d inRange = _mm_andnot_pd(_mm_or_pd(below, isNan), _mm_min_pd(_mm_set1_pd(1000.0), x));
    const __m128d e = exp2PairInRange(inRange);
    return _mm_or_pd(_mm_andnot_pd(_mm_or_pd(below, isNan), e), _mm_and_pd(isNan, x));
}

// dbToGain of two levels.
inline __m128d dbToGainPair(__m128d db) noexcept
{
    return exp2Pair(_mm_mul_pd(db, _mm_set1_pd(log2of10 / 20.0)));
}

// tanh, to within 5e-14 absolute.
inline __m128d tanhPair(__m128d x) noexcept
{
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d a = _mm_min_pd(_mm_set1_pd(20.0), _mm_andnot_pd(sign, x)); // a NaN stays
    // exp2 of 2 a log2 e, which lies in [0, 58].
    const __m128d ex = exp2PairInRange(_mm_mul_pd(_mm_set1_pd(2.0 * log2e), a));
    const __m128d t =
        _mm_sub_pd(_mm_set1_pd(1.0), _mm_div_pd(_mm_set1_pd(2.0), _mm_add_pd(ex, _mm_set1_pd(1.0))));
    return _mm_or_pd(_mm_andnot_pd(sign, t), _mm_and_pd(sign, x));
}

} // namespace quorvane::mix::rackmath
#endif

#pragma once

#include "MixRack.h"

#if defined(__SSE2__)
#include <immintrin.h>

namespace quorvane::mix
{

// Two RackBiquads (left and right) side by side in SSE2: each lane takes RackBiquad::run's operations in
// its order, so it gives the scalar filter's bits.
struct RackBiquadPair
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    RackBiquadPair(const RackBiquad& l, const RackBiquad& r) noexcept
        : b0(_mm_set_pd(r.b0, l.b0)), b1(_mm_set_pd(r.b1, l.b1)), b2(_mm_set_pd(r.b2, l.b2)),
          a1(_mm_set_pd(r.a1, l.a1)), a2(_mm_set_pd(r.a2, l.a2)), s1(_mm_set_pd(r.s1, l.s1)),
          s2(_mm_set_pd(r.s2, l.s2))
    {
    }
    __m128d run(__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd(_mm_mul_pd(b0, x), s1);
        s1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(b1, x), _mm_mul_pd(a1, y)), s2);
        s2 = _mm_sub_pd(_mm_mul_pd(b2, x), _mm_mul_pd(a2, y));
        return y;
    }
    void store(RackBiquad& l, RackBiquad& r) const noexcept
    {
        _mm_storel_pd(&l.s1, s1);
        _mm_storeh_pd(&r.s1, s1);
        _mm_storel_pd(&l.s2, s2);
        _mm_storeh_pd(&r.s2, s2);
    }
};

} // namespace quorvane::mix
#endif

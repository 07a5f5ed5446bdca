#pragma once

namespace quorvane::mix
{

// acc += a[t] * b[t] for t = 0 .. terms - 1, over bins interleaved (re, im) complex values. Each bin sums
// its terms in order, exactly as the plain product-and-add loop does, whatever the vector width: the work
// runs a few bins at a time with their sums held in registers across the terms.
void multiplyAddSpectra(float* acc, const float* const* a, const float* const* b, int terms,
                        int bins) noexcept;

} // namespace quorvane::mix

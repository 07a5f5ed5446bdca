#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace quorvane::mix::rackmath
{

// Inline forms of the library functions the compressor, tape and drift call every sample. Each is
// within about 1e-13 (relative) of the library over the range its stage uses: far below a float's
// last bit, so the sound is the same, at a fraction of a call's cost. The drift's wander keeps the
// library's cosine: its delay position is a float, so a last-bit change there moves the read point.

inline constexpr double log2e = 1.44269504088896340736;
inline constexpr double log2of10 = 3.32192809488736234787;

namespace detail
{
// e^y and ln x by their series in long double, for the tables below (worked out by the compiler).
constexpr long double expSeries(long double y)
{
    long double term = 1.0L, sum = 1.0L;
    for (int n = 1; n < 40; ++n)
    {
        term *= y / n;
        sum += term;
    }
    return sum;
}
constexpr long double lnSeries(long double x) // 2 atanh((x - 1) / (x + 1)), for x in [1, 2]
{
    const long double s = (x - 1.0L) / (x + 1.0L);
    long double power = s, sum = 0.0L;
    for (int n = 1; n < 80; n += 2)
    {
        sum += power / n;
        power *= s * s;
    }
    return 2.0L * sum;
}

inline constexpr int tableSize = 64;
inline constexpr long double ln2 = 0.693147180559945309417232121458176568L;

struct Tables
{
    double exp2[tableSize]{};    // 2^(j / 64)
    double inverse[tableSize]{}; // 1 / c, c the middle of the j-th 64th of [1, 2)
    double log2[tableSize]{};    // log2 c
};

constexpr Tables makeTables()
{
    Tables t;
    for (int j = 0; j < tableSize; ++j)
    {
        t.exp2[j] = (double)expSeries(ln2 * j / tableSize);
        const long double c = 1.0L + (j + 0.5L) / tableSize;
        t.inverse[j] = (double)(1.0L / c);
        t.log2[j] = (double)(lnSeries(c) / ln2);
    }
    return t;
}
inline constexpr Tables tables = makeTables();
} // namespace detail

// 2^x; 0 below -1000, capped at 2^1000, NaN stays NaN.
inline double exp2(double x) noexcept
{
    if (!(x >= -1000.0))
        return x < -1000.0 ? 0.0 : x; // NaN stays NaN
    x = std::min(x, 1000.0);
    // x = k + j / 64 + r: nearest 64th without a rounding call, then e^(r ln 2) with |r ln 2| <= 0.0055
    // by its series to the fourth power (the remainder is below 4e-14).
    const int n = (int)(x * 64.0 + 65536.5);
    const double r = (x - (double)(n - 65536) * (1.0 / 64.0)) * (double)detail::ln2;
    const double p = 1.0 + r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0))));
    const uint64_t bits = (uint64_t)(int64_t)((n >> 6) - 1024 + 1023) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * detail::tables.exp2[n & 63] * scale;
}

// 10^(dB / 20): a level in dB as a gain.
inline float dbToGain(float db) noexcept
{
    return (float)exp2((double)db * (log2of10 / 20.0));
}

// log2 of a positive, normal x.
inline double log2(double x) noexcept
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int e = (int)((bits >> 52) & 0x7ff) - 1023;
    const int j = (int)((bits >> 46) & 63);
    bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
    double m;
    std::memcpy(&m, &bits, sizeof m);
    // log2 m = log2 c + log2(1 + t) with t = m / c - 1, |t| < 1/128: the series to t^5 (below 5e-14).
    const double t = m * detail::tables.inverse[j] - 1.0;
    const double series = t * (1.0 + t * (-0.5 + t * (1.0 / 3.0 + t * (-0.25 + t * 0.2))));
    return (double)e + detail::tables.log2[j] + series * log2e;
}

// tanh, to within 5e-14 absolute.
inline double tanh(double x) noexcept
{
    const double a = std::min(std::abs(x), 20.0); // tanh 20 rounds to 1
    const double t = 1.0 - 2.0 / (exp2(2.0 * log2e * a) + 1.0);
    return std::copysign(t, x);
}

// 1 - e^(-1 / (seconds * rate)): a one-pole smoother's coefficient.
inline float smoothing(double seconds, double rate) noexcept
{
    return (float)(1.0 - exp2(-log2e / (std::max(seconds, 1e-5) * rate)));
}

} // namespace quorvane::mix::rackmath

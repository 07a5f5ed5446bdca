#pragma once

#include <cmath>

namespace quorvane::vox
{

// Double-precision biquad in transposed direct form II; designs set the coefficients and keep the states.
// A design at or below 0 Hz becomes the identity with cleared states (a double pole at 1 would hold any
// DC for good); frequencies above 0.49 of the rate are designed at that limit, where the formulas stay
// stable.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    float process(float input) noexcept
    {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return (float)y;
    }

    void reset() noexcept { s1 = s2 = 0.0; }

    void setIdentity() noexcept
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
        reset();
    }

    void setHighPass(double sampleRate, double hz, double q) noexcept
    {
        double w, alpha;
        if (!angle(sampleRate, hz, q, w, alpha))
            return;
        const double c = std::cos(w), a0 = 1.0 + alpha;
        set((1.0 + c) * 0.5 / a0, -(1.0 + c) / a0, (1.0 + c) * 0.5 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
    }

    void setLowPass(double sampleRate, double hz, double q) noexcept
    {
        double w, alpha;
        if (!angle(sampleRate, hz, q, w, alpha))
            return;
        const double c = std::cos(w), a0 = 1.0 + alpha;
        set((1.0 - c) * 0.5 / a0, (1.0 - c) / a0, (1.0 - c) * 0.5 / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
    }

    // Constant 0 dB peak gain.
    void setBandPass(double sampleRate, double hz, double q) noexcept
    {
        double w, alpha;
        if (!angle(sampleRate, hz, q, w, alpha))
            return;
        const double c = std::cos(w), a0 = 1.0 + alpha;
        set(alpha / a0, 0.0, -alpha / a0, -2.0 * c / a0, (1.0 - alpha) / a0);
    }

    // Peaking filter of Q 0.9, the equaliser's band.
    void setPeak(double sampleRate, double hz, double gainDb) noexcept
    {
        double w, alpha;
        if (!angle(sampleRate, hz, 0.9, w, alpha))
            return;
        const double A = std::pow(10.0, gainDb / 40.0), d = 1.0 + alpha / A;
        set((1.0 + alpha * A) / d, -2.0 * std::cos(w) / d, (1.0 - alpha * A) / d, -2.0 * std::cos(w) / d,
            (1.0 - alpha / A) / d);
    }

    // Cookbook high shelf of slope 1.
    void setHighShelf(double sampleRate, double hz, double gainDb) noexcept
    {
        double w, alpha;
        if (!angle(sampleRate, hz, 1.0 / std::sqrt(2.0), w, alpha))
            return;
        const double A = std::pow(10.0, gainDb / 40.0), c = std::cos(w), r = 2.0 * std::sqrt(A) * alpha;
        const double a0 = (A + 1.0) - (A - 1.0) * c + r;
        set(A * ((A + 1.0) + (A - 1.0) * c + r) / a0, -2.0 * A * ((A - 1.0) + (A + 1.0) * c) / a0,
            A * ((A + 1.0) + (A - 1.0) * c - r) / a0, 2.0 * ((A - 1.0) - (A + 1.0) * c) / a0,
            ((A + 1.0) - (A - 1.0) * c - r) / a0);
    }

private:
    // False (and the identity) for a frequency at or below 0 or a rate that is no rate.
    bool angle(double sampleRate, double hz, double q, double& w, double& alpha) noexcept
    {
        if (!(hz > 0.0) || !(sampleRate > 0.0))
        {
            setIdentity();
            return false;
        }
        const double f = std::min(hz, 0.49 * sampleRate);
        w = 2.0 * 3.141592653589793 * f / sampleRate;
        alpha = std::sin(w) / (2.0 * (q > 1e-6 ? q : 1e-6));
        return true;
    }

    void set(double nb0, double nb1, double nb2, double na1, double na2) noexcept
    {
        b0 = nb0;
        b1 = nb1;
        b2 = nb2;
        a1 = na1;
        a2 = na2;
    }
};

namespace detail
{
// K sections over a block of at least K samples, section k running one sample behind section k - 1, so
// the K recursions overlap instead of waiting on each other. Each section sees the same inputs in the
// same order as when it runs alone.
template <int K> void skewedCascade(Biquad* sections, float* x, int n) noexcept
{
    Biquad s[K];
    for (int k = 0; k < K; ++k)
        s[k] = sections[k];
    float q[K]; // q[k]: section k's newest output, not yet taken by section k + 1
    for (int t = 0; t < K - 1; ++t)
        for (int k = t; k >= 0; --k)
            q[k] = s[k].process(k == 0 ? x[t] : q[k - 1]);
    for (int t = K - 1; t < n; ++t)
    {
        for (int k = K - 1; k >= 1; --k)
            q[k] = s[k].process(q[k - 1]);
        q[0] = s[0].process(x[t]);
        x[t - K + 1] = q[K - 1];
    }
    for (int t = n; t < n + K - 1; ++t)
    {
        for (int k = K - 1; k >= t - n + 1; --k)
            q[k] = s[k].process(q[k - 1]);
        x[t - K + 1] = q[K - 1];
    }
    for (int k = 0; k < K; ++k)
        sections[k] = s[k];
}
} // namespace detail

// The block through sections[0] .. sections[count - 1] in turn, in place: what running each section over
// the whole block, one after another, gives.
inline void processCascade(Biquad* sections, int count, float* x, int n) noexcept
{
    if (n < 4)
    {
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < n; ++i)
                x[i] = sections[k].process(x[i]);
        return;
    }
    int k = 0;
    for (; k + 4 <= count; k += 4)
        detail::skewedCascade<4>(sections + k, x, n);
    if (count - k == 3)
        detail::skewedCascade<3>(sections + k, x, n);
    else if (count - k == 2)
        detail::skewedCascade<2>(sections + k, x, n);
    else if (count - k == 1)
        detail::skewedCascade<1>(sections + k, x, n);
}

// The block through first, then second.
inline void processPair(Biquad& first, Biquad& second, float* x, int n) noexcept
{
    Biquad pair[2] = {first, second};
    processCascade(pair, 2, x, n);
    first = pair[0];
    second = pair[1];
}

} // namespace quorvane::vox

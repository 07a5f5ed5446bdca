/*
 * Turns analog filter sections into digital biquads and runs chains of them over short blocks. A
 * design maps the section's poles first, then solves the zeros so that the magnitude agrees at
 * chosen frequencies; high low-passes take a bilinear form instead. Running is separate: it needs
 * finished coefficients and state held by the caller, so each call carries on where the last one
 * stopped. The stereo path overlaps sections in time but keeps the arithmetic of Biquad::run.
 */
#include "EqBiquad.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quorvane::mix
{

namespace
{
constexpr double pi = 3.14159265358979323846264338327950;

double magnitudeSquared(const AnalogSection& section, double w, bool invert) noexcept
{
    const double m = std::norm(sectionResponse(section, w));
    return invert ? 1.0 / std::max(m, 1e-30) : m;
}

struct PoleSpec
{
    double w = 0.0, q = 0.0;
    bool invert = false, firstOrder = false;
};

PoleSpec poleSpec(const AnalogSection& s) noexcept
{
    const double A = s.a;
    const double rootA = std::sqrt(std::max(A, 1e-30));
    PoleSpec p{s.w0, s.q, false, false};
    switch (s.kind)
    {
    // A cut is designed as the reciprocal of the matching boost, so the two mirror each other:
    // with s.q = 1, A = 2 gives q = 2, and A = 0.5 also gives q = 2 but inverted.
    case 2:
        p.invert = A < 1.0;
        p.q = A < 1.0 ? s.q / A : s.q * A;
        break;
    case 3:
        p.invert = A < 1.0;
        p.w = A < 1.0 ? s.w0 * rootA : s.w0 / rootA;
        break;
    // The direction flips against case 3: here A = 4 is the inverted one, yet A = 4 and A = 0.25
    // both put the pole at w0 / 2.
    case 4:
        p.invert = A > 1.0;
        p.w = A > 1.0 ? s.w0 / rootA : s.w0 * rootA;
        break;
    case 10:
        p.firstOrder = true;
        p.invert = A < 1.0;
        p.w = A < 1.0 ? s.w0 * rootA : s.w0 / rootA;
        break;
    case 11:
        p.firstOrder = true;
        p.invert = A > 1.0;
        p.w = A > 1.0 ? s.w0 / rootA : s.w0 * rootA;
        break;
    case 5:
    case 6:
        p.firstOrder = true;
        break;
    default:
        break;
    }
    return p;
}

double nonNegativeRoot(double v) noexcept
{
    return std::sqrt(std::max(v, 0.0));
}
} // namespace

std::complex<double> Biquad::response(double w) const noexcept
{
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

Biquad matchedBiquad(const AnalogSection& section, double matchRatio) noexcept
{
    const PoleSpec p = poleSpec(section);
    const double omega = std::clamp(p.w, 1e-7, 0.97 * pi);
    const double zeta = 0.5 / std::max(p.q, 1e-4);
    Biquad d;

    if (p.firstOrder)
    {
        const double pole = std::exp(-omega);
        d.a1 = -pole;
        // At DC the response is (b0 + b1) / (1 - pole) and at Nyquist (b0 - b1) / (1 + pole), so
        // the two roots are the sum and the difference of b0 and b1.
        const double B0 = (1.0 - pole) * (1.0 - pole) * magnitudeSquared(section, 0.0, p.invert);
        const double B1 = (1.0 + pole) * (1.0 + pole) * magnitudeSquared(section, pi, p.invert);
        d.b0 = (std::sqrt(B0) + std::sqrt(B1)) / 2.0;
        d.b1 = (std::sqrt(B0) - std::sqrt(B1)) / 2.0;
        if (p.invert && d.b0 > 1e-30)
        {
            // Undoes the inversion by exchanging numerator and denominator, then dividing by the
            // old b0 to bring a0 back to 1. The copy holds values that d loses on the way.
            const Biquad n = d;
            d.b0 = 1.0 / n.b0;
            d.b1 = n.a1 / n.b0;
            d.a1 = n.b1 / n.b0;
        }
        return d;
    }

    const double r = std::exp(-zeta * omega);
    d.a2 = r * r;
    d.a1 = zeta < 1.0 ? -2.0 * r * std::cos(omega * std::sqrt(1.0 - zeta * zeta))
                      : -2.0 * r * std::cosh(omega * std::sqrt(zeta * zeta - 1.0));
    if (section.kind == 9)
    {
        // Reversing the denominator's coefficients gives a constant magnitude set by scale while
        // the phase still turns. A fit to magnitudes alone would lose that phase, hence the early
        // return.
        d.b0 = section.scale * d.a2;
        d.b1 = section.scale * d.a1;
        d.b2 = section.scale;
        return d;
    }

    const double wm = std::clamp(matchRatio * section.w0, 1e-5, 0.97 * pi);
    // With phi1 = sin^2(w / 2) and phi0 = cos^2(w / 2), the squared denominator is phi0 * A0 +
    // phi1 * A1 + phi2 * A2, and the numerator has the same form in B0, B1 and B2. DC and Nyquist
    // give B0 and B1 directly; the value at wm is then solved for B2.
    const double A0 = (1.0 + d.a1 + d.a2) * (1.0 + d.a1 + d.a2);
    const double A1 = (1.0 - d.a1 + d.a2) * (1.0 - d.a1 + d.a2);
    const double A2 = -4.0 * d.a2;
    const double phi1 = std::sin(wm / 2.0) * std::sin(wm / 2.0);
    const double phi0 = 1.0 - phi1;
    const double phi2 = 4.0 * phi0 * phi1;
    const double B0 = A0 * magnitudeSquared(section, 0.0, p.invert);
    const double B1 = A1 * magnitudeSquared(section, pi, p.invert);
    const double B2 = ((phi0 * A0 + phi1 * A1 + phi2 * A2) * magnitudeSquared(section, wm, p.invert) -
                       phi0 * B0 - phi1 * B1) /
                      std::max(phi2, 1e-300);

    // W stands for b0 + b2 and W * W + B2 for (b0 - b2)^2, which yields both coefficients. W = 1.5
    // and B2 = -2 give a root of 0.5, so b0 = 1 and b2 = 0.5. A negative sum counts as zero
    // instead of turning into NaN.
    const double W = (nonNegativeRoot(B0) + nonNegativeRoot(B1)) / 2.0;
    d.b0 = (W + nonNegativeRoot(W * W + B2)) / 2.0;
    d.b1 = (nonNegativeRoot(B0) - nonNegativeRoot(B1)) / 2.0;
    d.b2 = d.b0 > 1e-300 ? -B2 / (4.0 * d.b0) : 0.0;

    if (p.invert && d.b0 > 1e-300)
    {
        const Biquad n = d;
        d.b0 = 1.0 / n.b0;
        d.b1 = n.a1 / n.b0;
        d.b2 = n.a2 / n.b0;
        d.a1 = n.b1 / n.b0;
        d.a2 = n.b2 / n.b0;
    }
    return d;
}

Biquad sectionBiquad(const AnalogSection& section, float& matchRatio) noexcept
{
    const int kind = section.kind;
    if ((kind == 0 || kind == 5) && section.w0 > 0.3 * pi)
    {
        // Above 0.3 pi the matched low-pass cannot reach zero at Nyquist; the bilinear one does.
        matchRatio = 1.0f;
        const double w = std::min(section.w0, 0.98 * pi);
        Biquad d;
        if (kind == 5)
        {
            const double t = std::tan(w / 2.0);
            d.b0 = d.b1 = t / (t + 1.0);
            d.a1 = (t - 1.0) / (t + 1.0);
        }
        else
        {
            const double alpha = std::sin(w) / (2.0 * section.q);
            const double c = std::cos(w);
            d.b0 = d.b2 = (1.0 - c) / 2.0 / (1.0 + alpha);
            d.b1 = (1.0 - c) / (1.0 + alpha);
            d.a1 = -2.0 * c / (1.0 + alpha);
            d.a2 = (1.0 - alpha) / (1.0 + alpha);
        }
        return d;
    }
    // The first-order kinds and kind 9 return before the match ratio is used, so trying several
    // would repeat one design; sections below 0.2 pi simply take ratio 1.
    if (kind == 5 || kind == 6 || kind == 9 || kind == 10 || kind == 11 || section.w0 < 0.2 * pi)
    {
        matchRatio = 1.0f;
        return matchedBiquad(section, 1.0);
    }

    static constexpr double ratios[] = {1.0, 0.85, 0.7, 0.55, 1.15};
    const double b = std::max(section.w0 / 8.0, 0.001);
    Biquad best;
    double bestError = 0.0;
    for (size_t r = 0; r < std::size(ratios); ++r)
    {
        const Biquad d = matchedBiquad(section, ratios[r]);
        double error = 0.0;
        for (int j = 0; j < 10; ++j)
        {
            const double w = b * std::pow(0.97 * pi / b, j / 9.0);
            // The floors stop differences below -60 dB from deciding the choice. The error is the
            // largest gap in log10 of power, so 0.1 means 1 dB.
            const double hd = std::max(std::norm(d.response(w)), 1e-6);
            const double ha = std::max(std::norm(sectionResponse(section, w)), 1e-6);
            error = std::max(error, std::abs(std::log10(hd / ha)));
        }
        if (r == 0 || error < bestError)
        {
            best = d;
            bestError = error;
            matchRatio = (float)ratios[r];
        }
    }
    return best;
}

// Runs one section over the whole block before the next. This equals sample-by-sample order
// because a section depends on nothing but its own state and input. Samples past cascadeMaxBlock
// stay as they were, and channel must be 0 or 1.
void runCascadeBlock(BiquadCascade& cascade, int channel, float* data, int n) noexcept
{
    n = std::min(n, cascadeMaxBlock);
    double v[cascadeMaxBlock];
    for (int i = 0; i < n; ++i)
        v[i] = data[i];
    const auto c = (size_t)channel;
    for (int k = 0; k < cascade.count; ++k)
    {
        const Biquad& q = cascade.sections[(size_t)k];
        auto& st = cascade.state[(size_t)k];
        std::array<double, 2> s{st.s0[c], st.s1[c]};
        for (int i = 0; i < n; ++i)
            v[i] = q.run(v[i], s);
        st.s0[c] = s[0];
        st.s1[c] = s[1];
    }
    for (int i = 0; i < n; ++i)
        data[i] = (float)v[i];
}

namespace
{
#if defined(__SSE2__)
// One group of G sections: at step t section g takes sample t - g, so the G sections' operations of a
// step are independent. Each section does what Biquad::run does, in the same order.
template <int G> struct Group
{
    // Each register holds left and right. pipe[g] is what section g - 1 put out on the previous
    // step, waiting as section g's input.
    __m128d b0[G], b1[G], b2[G], a1[G], a2[G], s0[G], s1[G], pipe[G];
    bool ends[G];
};

// Section g's share of step t, then the earlier sections' (the later section takes its input before it
// is replaced). Unchecked steps are those where every section has a sample.
template <int G, int g, bool checked>
inline __attribute__((always_inline)) void stepSection(Group<G>& q, double* pairs, int t, int n) noexcept
{
    const int i = t - g;
    if (!checked || (i >= 0 && i < n))
    {
        const __m128d x = g == 0 ? _mm_load_pd(pairs + 2 * i) : q.pipe[g];
        const __m128d y = _mm_add_pd(_mm_mul_pd(q.b0[g], x), q.s0[g]);
        q.s0[g] = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(q.b1[g], x), _mm_mul_pd(q.a1[g], y)), q.s1[g]);
        q.s1[g] = _mm_sub_pd(_mm_mul_pd(q.b2[g], x), _mm_mul_pd(q.a2[g], y));
        const __m128d out = q.ends[g] ? _mm_cvtps_pd(_mm_cvtpd_ps(y)) : y;
        // The write trails the first section's read by G - 1 samples, so working in place does not
        // overwrite an input still to be read.
        if constexpr (g == G - 1)
            _mm_store_pd(pairs + 2 * i, out);
        else
            q.pipe[g + 1] = out;
    }
    if constexpr (g > 0)
        stepSection<G, g - 1, checked>(q, pairs, t, n);
}

// Takes n + G - 1 steps so that the last section reaches the last sample. With n = 16 and G = 4
// that is 3 filling, 13 full and 3 draining; with n = 1 the full loop is empty. Stages in a group
// need separate states, as all are loaded before the first step and stored after the last.
template <int G> void runGroup(const ChainStage* stages, double* pairs, int n) noexcept
{
    Group<G> q;
    for (int g = 0; g < G; ++g)
    {
        const Biquad& f = *stages[g].filter;
        q.b0[g] = _mm_set1_pd(f.b0);
        q.b1[g] = _mm_set1_pd(f.b1);
        q.b2[g] = _mm_set1_pd(f.b2);
        q.a1[g] = _mm_set1_pd(f.a1);
        q.a2[g] = _mm_set1_pd(f.a2);
        q.s0[g] = _mm_load_pd(stages[g].state->s0.data());
        q.s1[g] = _mm_load_pd(stages[g].state->s1.data());
        q.pipe[g] = _mm_setzero_pd();
        q.ends[g] = stages[g].endsBand;
    }
    int t = 0;
    for (; t < std::min(G - 1, n + G - 1); ++t) // filling
        stepSection<G, G - 1, true>(q, pairs, t, n);
    for (; t < n; ++t)
        stepSection<G, G - 1, false>(q, pairs, t, n);
    for (; t < n + G - 1; ++t) // draining
        stepSection<G, G - 1, true>(q, pairs, t, n);
    for (int g = 0; g < G; ++g)
    {
        _mm_store_pd(stages[g].state->s0.data(), q.s0[g]);
        _mm_store_pd(stages[g].state->s1.data(), q.s1[g]);
    }
}
#endif
} // namespace

void runStereoChain(const ChainStage* stages, int count, float* left, float* right, int n) noexcept
{
    n = std::min(n, cascadeMaxBlock);
    if (count <= 0 || n <= 0)
        return;
#if defined(__SSE2__)
    alignas(16) double pairs[2 * cascadeMaxBlock];
    for (int i = 0; i < n; ++i)
        _mm_store_pd(pairs + 2 * i,
                     _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left + i), _mm_load_ss(right + i))));
    // Groups of four come first and the remainder goes in one smaller group, so 6 stages run as 4
    // + 2. A group finishes the block before the next one starts.
    int k = 0;
    for (; k + 4 <= count; k += 4)
        runGroup<4>(stages + k, pairs, n);
    switch (count - k)
    {
    case 3:
        runGroup<3>(stages + k, pairs, n);
        break;
    case 2:
        runGroup<2>(stages + k, pairs, n);
        break;
    case 1:
        runGroup<1>(stages + k, pairs, n);
        break;
    default:
        break;
    }
    for (int i = 0; i < n; ++i)
    {
        const __m128 f = _mm_cvtpd_ps(_mm_load_pd(pairs + 2 * i));
        _mm_store_ss(left + i, f);
        _mm_store_ss(right + i, _mm_shuffle_ps(f, f, 1));
    }
#else
    for (int c = 0; c < 2; ++c)
    {
        float* data = c == 0 ? left : right;
        double v[cascadeMaxBlock];
        for (int i = 0; i < n; ++i)
            v[i] = data[i];
        for (int k = 0; k < count; ++k)
        {
            auto& st = *stages[k].state;
            std::array<double, 2> s{st.s0[(size_t)c], st.s1[(size_t)c]};
            for (int i = 0; i < n; ++i)
            {
                v[i] = stages[k].filter->run(v[i], s);
                if (stages[k].endsBand)
                    v[i] = (double)(float)v[i];
            }
            st.s0[(size_t)c] = s[0];
            st.s1[(size_t)c] = s[1];
        }
        for (int i = 0; i < n; ++i)
            data[i] = (float)v[i];
    }
#endif
}

} // namespace quorvane::mix

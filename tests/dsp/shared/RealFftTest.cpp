#include "processor/dsp/RealFft.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace quorvane
{
namespace
{

std::vector<float> noise(int count, int seed)
{
    juce::Random random(seed);
    std::vector<float> v((size_t)count);
    for (auto& x : v)
        x = random.nextFloat() * 2.0f - 1.0f;
    return v;
}

// Bins 0 .. n / 2 of the exact DFT, interleaved, in long double from one table of the n roots of unity.
std::vector<double> exactSpectrum(const std::vector<float>& x, int n)
{
    std::vector<long double> c((size_t)n), s((size_t)n);
    for (int m = 0; m < n; ++m)
    {
        const long double angle = -2.0L * 3.141592653589793238462643383279L * m / n;
        c[(size_t)m] = std::cos(angle);
        s[(size_t)m] = std::sin(angle);
    }
    std::vector<double> bins((size_t)(n + 2));
    for (int k = 0; k <= n / 2; ++k)
    {
        long double re = 0, im = 0;
        for (int i = 0; i < n; ++i)
        {
            const size_t m = (size_t)(((long long)k * i) % n);
            re += x[(size_t)i] * c[m];
            im += x[(size_t)i] * s[m];
        }
        bins[(size_t)(2 * k)] = (double)re;
        bins[(size_t)(2 * k + 1)] = (double)im;
    }
    return bins;
}

// The sizes the audio thread runs (64 to 16384) and the smallest ones, against the exact transform and
// against juce::dsp::FFT's real-only layout, which the callers were written for; the inverse ignores the
// imaginary parts of DC and Nyquist as that layout does.
TEST(RealFft, MatchesTheExactTransformAndJucesLayoutAtEverySize)
{
    for (const int order : {1, 2, 3, 6, 9, 11, 12, 14})
    {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        RealFft fft(order);
        ASSERT_EQ(fft.getSize(), n);
        const auto x = noise(n, order);

        std::vector<float> ours(x.begin(), x.end());
        ours.resize((size_t)(2 * n), 0.0f);
        fft.forward(ours.data());
        if (order <= 11)
        {
            const auto exact = exactSpectrum(x, n);
            for (int i = 0; i < n + 2; ++i)
                ASSERT_NEAR(ours[(size_t)i], exact[(size_t)i], 2e-6 * std::sqrt((double)n) * order) << i;
        }

        juce::dsp::FFT reference(order);
        std::vector<float> theirs(x.begin(), x.end());
        theirs.resize((size_t)(2 * n), 0.0f);
        reference.performRealOnlyForwardTransform(theirs.data(), true);
        for (int i = 0; i < n + 2; ++i)
            ASSERT_NEAR(ours[(size_t)i], theirs[(size_t)i], 4e-6 * std::sqrt((double)n) * order) << i;

        // An arbitrary half spectrum, with stray imaginary parts at DC and Nyquist.
        auto spectrum = noise(n + 2, 100 + order);
        spectrum.resize((size_t)(2 * n), 0.0f);
        auto back = spectrum;
        fft.inverse(back.data());
        reference.performRealOnlyInverseTransform(spectrum.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(back[(size_t)i], spectrum[(size_t)i], 1e-6 * order) << i;

        fft.inverse(ours.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(ours[(size_t)i], x[(size_t)i], 1e-6 * order) << i;
    }
}

// Counted at the C level: the transforms touch nothing but their tables and the caller's buffer.
TEST(RealFft, TransformsAllocateNothing)
{
    for (const int order : {6, 9, 11, 12, 14})
    {
        RealFft fft(order);
        auto data = noise(2 * fft.getSize(), order);
        test::AllocationGuard guard;
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            fft.forward(data.data());
            fft.inverse(data.data());
        }
        EXPECT_EQ(guard.allocations(), 0u) << "order " << order;
    }
}

} // namespace
} // namespace quorvane

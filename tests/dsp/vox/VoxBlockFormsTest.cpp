/*
 * Holds faster forms of three signal routines to simple reference versions written out in the
 * tests. The filter cascade and the tracker's difference function must match their references bit
 * for bit, so the references also fix the order of additions and the points of rounding. The tanh
 * approximation is held to an error limit instead, with exact demands on its symmetry and end
 * values. Random inputs come from generators with constant seeds, so a failure can be repeated.
 */
#include "support/SungVoice.h"
#include "vox/dsp/Biquad.h"
#include "vox/dsp/RationalTanh.h"
#include "vox/dsp/Tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace quorvane
{
namespace
{

// Compares the stored bytes, which is stricter than ==: 0.0 and -0.0 count as different, while two
// NaNs with the same bits count as equal.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The overlapped cascade against each section run over the block in turn: every output and every state
// the same bits, over successive blocks of every length around the overlap's depth, for chains of 1 to
// 17 sections of the engine's designs.
TEST(VoxBlockForms, CascadeGivesWhatSectionBySectionGives)
{
    constexpr double rate = 48000.0;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int count = 1; count <= 17; ++count)
    {
        std::vector<vox::Biquad> overlapped((size_t)count), plain;
        for (auto& section : overlapped)
        {
            // Spreads frequencies evenly by ratio from 20 Hz to 20 kHz: a draw of 0.5 gives 20 *
            // √1000, about 632 Hz.
            const double hz = 20.0 * std::pow(1000.0, unit(random));
            const int design = (int)(unit(random) * 5.0);
            if (design == 0)
                section.setHighPass(rate, hz, 0.54);
            else if (design == 1)
                section.setLowPass(rate, hz, 1.31);
            else if (design == 2)
                section.setBandPass(rate, hz, 0.45);
            else if (design == 3)
                section.setHighShelf(rate, hz, 12.0 * unit(random) - 6.0);
            else
                section.setPeak(rate, hz, 24.0 * unit(random) - 12.0);
        }
        // The copy is taken after the designs are set and before any sample runs, so both chains
        // start with the same coefficients and states.
        plain = overlapped;
        // States carry over from one length to the next, so a slip in one block also shows in
        // later ones. Length 0 must leave the states as they are.
        for (int n = 0; n <= 12; ++n)
        {
            std::vector<float> a((size_t)n), b;
            for (auto& v : a)
                v = sample(random);
            b = a;
            vox::processCascade(overlapped.data(), count, a.data(), n);
            // Each section finishes the whole block before the next one starts. The value is
            // stored as a float between sections, so the cascade has to round at the same points
            // to give the same bits.
            for (auto& section : plain)
                for (auto& v : b)
                    v = section.process(v);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(sameBits(a[(size_t)i], b[(size_t)i]))
                    << count << " sections, n " << n << ", i " << i;
            for (size_t k = 0; k < plain.size(); ++k)
                ASSERT_TRUE(sameBits(overlapped[k].s1, plain[k].s1) &&
                            sameBits(overlapped[k].s2, plain[k].s2))
                    << count << " sections, n " << n << ", section " << k;
        }
    }
}

// Every lag of the pitch tracker's difference function, as the plain sums of every eighth squared
// difference give it, on a sung voice and on a frame of full-scale noise.
TEST(VoxBlockForms, TrackerDifferenceSumsEachLagAsThePlainLoop)
{
    constexpr double rate = 48000.0;
    test::SungVoice voice;
    voice.notes = {{0.0, 0.5, 57.0, -1, 0, 5.5, 40.0}};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const std::vector<float> inputs[] = {voice.render(rate, 0.1), [&]
                                         {
                                             std::vector<float> v((size_t)(0.1 * rate));
                                             for (auto& x : v)
                                                 x = noise(random);
                                             return v;
                                         }()};
    for (const auto& input : inputs)
    {
        auto tuner = std::make_unique<vox::Tuner>();
        tuner->prepare(rate);
        for (const float x : input)
            tuner->process(x);
        // Run by hand so that the results belong to what the ring holds now. The last regular
        // analysis may lie some samples back, and the frame copied below would then not match it.
        tuner->analyse();

        std::vector<float> frame(vox::Tuner::frameSize);
        // Copies the newest frame out of the ring, oldest sample first. Adding ringSize before the
        // modulo keeps the index from going negative when the write position is small.
        for (int k = 0; k < vox::Tuner::frameSize; ++k)
            frame[(size_t)k] = tuner->analysisRing[(
                size_t)((tuner->analysisWrite - vox::Tuner::frameSize + k + vox::Tuner::ringSize) %
                        vox::Tuner::ringSize)];
        // Sum of the differences of all lags so far, so the lags must be taken in rising order
        // from 1. Each difference is divided by this running mean: if all lags differed equally,
        // each result would be about 1. The 1e-9 prevents a division by zero on silence.
        double running = 0.0;
        for (int tau = 1; tau <= vox::Tuner::maxLag; ++tau)
        {
            // Eight separate float sums, joined as doubles in two groups of four. Float addition
            // depends on its order, so one plain running sum could give other bits. The reads
            // reach j + k + tau, so the frame must hold at least compared + maxLag samples.
            float acc[8] = {};
            for (int j = 0; j < vox::Tuner::compared; j += 8)
                for (int k = 0; k < 8; ++k)
                {
                    const float d = frame[(size_t)(j + k)] - frame[(size_t)(j + k + tau)];
                    acc[k] += d * d;
                }
            const double d =
                ((double)acc[0] + acc[1] + acc[2] + acc[3]) + ((double)acc[4] + acc[5] + acc[6] + acc[7]);
            running += d;
            ASSERT_TRUE(sameBits(tuner->yin[(size_t)tau], (float)(tau * d / (running + 1e-9))))
                << "lag " << tau;
        }
    }
}

// The saturators' tanh against the library's over a sweep of every float magnitude, both signs: within
// 4e-7, odd, and 1 beyond its range; a NaN stays a NaN.
TEST(VoxBlockForms, RationalTanhStaysWithinFourTenMillionthsOfTheLibraryTanh)
{
    double worst = 0.0;
    // Positive floats rise with their bit patterns, so counting bits from 0 up to infinity's
    // pattern goes through all sizes, from zero and the tiniest values to the largest. Steps of
    // 997 give about 2.1 million samples.
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 997)
    {
        float x;
        std::memcpy(&x, &bits, sizeof x);
        const float y = vox::rationalTanh(x);
        worst = std::max(worst, std::abs((double)y - std::tanh((double)x)));
        // The first x is 0, so this also demands that -0.0 gives -0.0.
        ASSERT_TRUE(sameBits(vox::rationalTanh(-x), -y)) << x;
        // This check also catches a NaN result, which the maximum above would drop without notice,
        // since comparisons with NaN are false.
        ASSERT_LE(std::abs(y), 1.0f) << x;
    }
    EXPECT_LT(worst, 4e-7);
    // The sweep stops short of infinity, so the end values are checked here. They must be exactly
    // 1 and -1, while a NaN must come through and not be clamped to either.
    EXPECT_EQ(vox::rationalTanh(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(vox::rationalTanh(-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE(std::isnan(vox::rationalTanh(std::numeric_limits<float>::quiet_NaN())));
}

} // namespace
} // namespace quorvane

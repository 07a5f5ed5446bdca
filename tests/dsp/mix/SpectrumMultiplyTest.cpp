#include "mix/dsp/SpectrumMultiply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace quorvane::mix
{
namespace
{

// The vector paths against the plain complex product-and-add, term by term: every bin's sum must keep its
// bits, at widths that leave tails for each narrower path (the equaliser's 257 bins among them).
TEST(SpectrumMultiply, EveryBinSumsItsTermsExactlyAsThePlainLoop)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (const int bins : {1, 3, 16, 31, 47, 257})
        for (const int terms : {0, 1, 2, 5})
        {
            std::vector<std::vector<float>> a((size_t)terms), b((size_t)terms);
            std::vector<const float*> pa, pb;
            for (int t = 0; t < terms; ++t)
            {
                // One float past the start, so no operand is 16-byte aligned.
                a[(size_t)t].resize((size_t)(2 * bins + 1));
                b[(size_t)t].resize((size_t)(2 * bins + 1));
                for (auto& x : a[(size_t)t])
                    x = value(random);
                for (auto& x : b[(size_t)t])
                    x = value(random);
                pa.push_back(a[(size_t)t].data() + 1);
                pb.push_back(b[(size_t)t].data() + 1);
            }
            std::vector<float> start((size_t)(2 * bins));
            for (auto& x : start)
                x = value(random);

            std::vector<float> expected = start;
            for (int t = 0; t < terms; ++t)
                for (int k = 0; k < bins; ++k)
                {
                    const float ar = pa[(size_t)t][2 * k], ai = pa[(size_t)t][2 * k + 1];
                    const float br = pb[(size_t)t][2 * k], bi = pb[(size_t)t][2 * k + 1];
                    volatile float re = ar * br - ai * bi; // rounded as the plain loop rounds it
                    volatile float im = ar * bi + ai * br;
                    expected[(size_t)(2 * k)] += re;
                    expected[(size_t)(2 * k + 1)] += im;
                }

            std::vector<float> got = start;
            multiplyAddSpectra(got.data(), pa.data(), pb.data(), terms, bins);
            EXPECT_EQ(std::memcmp(got.data(), expected.data(), sizeof(float) * got.size()), 0)
                << bins << " bins, " << terms << " terms";
        }
}

} // namespace
} // namespace quorvane::mix

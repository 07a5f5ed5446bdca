#include "mix/dsp/EqBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace quorvane::mix
{
namespace
{

// A stable section with random poles and zeros.
Biquad randomSection(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0), signedUnit(-1.0, 1.0);
    const double r = 0.3 + 0.69 * unit(random), theta = 3.14159 * unit(random);
    Biquad q;
    q.a1 = -2.0 * r * std::cos(theta);
    q.a2 = r * r;
    q.b0 = signedUnit(random);
    q.b1 = signedUnit(random);
    q.b2 = signedUnit(random);
    return q;
}

// The vectorised chain against each channel run sample by sample through Biquad::run, with a band's output
// rounded to float where it ends. Between runs sections switch on and off and change their coefficients,
// as bands do when they are toggled or their dynamic gain moves, and every run length up to the most.
TEST(StereoChain, MatchesThePlainCascadeBitForBit)
{
    constexpr int pool = 30;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<Biquad> filters((size_t)pool);
    std::vector<SectionState> state((size_t)pool);
    std::vector<std::array<std::array<double, 2>, 2>> reference((size_t)pool); // [section][channel]
    for (auto& f : filters)
        f = randomSection(random);

    for (int run = 0; run < 300; ++run)
    {
        std::vector<ChainStage> stages;
        std::vector<int> used;
        for (int k = 0; k < pool; ++k)
        {
            if (random() % 5 == 0) // this section's band is off for the run
                continue;
            if (random() % 7 == 0)
                filters[(size_t)k] = randomSection(random);
            stages.push_back({&filters[(size_t)k], &state[(size_t)k], random() % 3 == 0});
            used.push_back(k);
        }
        if (!stages.empty())
            stages.back().endsBand = true;
        const int n = 1 + (int)(random() % cascadeMaxBlock);
        float left[cascadeMaxBlock], right[cascadeMaxBlock];
        for (int i = 0; i < n; ++i)
        {
            left[i] = sample(random);
            right[i] = sample(random);
        }

        float expected[2][cascadeMaxBlock];
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                double v = c == 0 ? left[i] : right[i];
                for (size_t s = 0; s < stages.size(); ++s)
                {
                    v = stages[s].filter->run(v, reference[(size_t)used[s]][(size_t)c]);
                    if (stages[s].endsBand)
                        v = (double)(float)v;
                }
                expected[c][i] = (float)v;
            }

        runStereoChain(stages.data(), (int)stages.size(), left, right, n);
        ASSERT_EQ(std::memcmp(left, expected[0], sizeof(float) * (size_t)n), 0) << "run " << run;
        ASSERT_EQ(std::memcmp(right, expected[1], sizeof(float) * (size_t)n), 0) << "run " << run;
        for (int k : used)
            for (int c = 0; c < 2; ++c)
            {
                ASSERT_EQ(state[(size_t)k].s0[(size_t)c], reference[(size_t)k][(size_t)c][0])
                    << "run " << run;
                ASSERT_EQ(state[(size_t)k].s1[(size_t)c], reference[(size_t)k][(size_t)c][1])
                    << "run " << run;
            }
    }
}

} // namespace
} // namespace quorvane::mix

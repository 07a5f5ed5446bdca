/*
 * Compares std::tanh called per sample with tanhInPlace run over a whole block. Both get the same
 * 256 inputs and report items per second.
 */
#include "processor/dsp/TanhFloat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{

// A block of 256 saturator inputs, as the lower path and the mode layer's stages pass them.
std::vector<float> saturatorInputs()
{
    std::vector<float> in(256);
    // The factor (i % 7) / 6 steps the level from 0 to full, so inputs run from exact zeros to
    // nearly 3 in size: i = 7 gives 0, i = 4 about 1.99.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 3.0f * std::sin(0.37f * (float)i) * (float)(i % 7) / 6.0f;
    return in;
}

void libraryTanhPerSample(benchmark::State& state)
{
    const auto in = saturatorInputs();
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = std::tanh(in[i]);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(libraryTanhPerSample);

void inlineTanhOverTheBlock(benchmark::State& state)
{
    const auto in = saturatorInputs();
    std::vector<float> out(in.size());
    for (auto _ : state)
    {
        // tanhInPlace overwrites its input, so the block is restored on each pass. The copy is
        // timed, but it allocates nothing because the sizes match.
        out = in;
        quorvane::tanhInPlace(out.data(), (int)out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)in.size());
}
BENCHMARK(inlineTanhOverTheBlock);

} // namespace

#include "processor/QuorvaneProcessor.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoveCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{

using quorvane::ModeLayerConfig;

// How much of the mode layer a configuration keeps busy: every stage counts, the convolution reverb most.
int weight(const ModeLayerConfig& config)
{
    int w = 0;
    for (const bool on : config.stages)
        w += on ? 1 : 0;
    const bool convolution =
        config.stages[quorvane::stageReverb] && (!config.colourOn || config.reverbType == 0);
    for (const float level : config.drumLevels)
        w += level > 0.0f ? 1 : 0;
    return w + (convolution ? 10 : 0);
}

// Of a few hundred reproducible 20-twist scrambles, the one that switches on the heaviest set of stages the
// mode can have, the convolution reverb wherever the mode allows it.
std::vector<int> heaviestScramble(int mode)
{
    std::vector<int> best;
    int bestWeight = -1;
    unsigned x = 12345u + (unsigned)mode;
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        std::vector<int> moves;
        quorvane::CubeState cube;
        for (int i = 0; i < 20; ++i)
        {
            x = x * 1664525u + 1013904223u;
            moves.push_back((int)((x >> 16) % 18u));
            cube.twist(quorvane::moveIndexToTwist(moves.back()));
        }
        const int w = weight(quorvane::deriveModeLayerConfig(cube, mode));
        if (w > bestWeight)
        {
            bestWeight = w;
            best = moves;
        }
    }
    return best;
}

// The whole processor in one of the modes 0..6 at 48 kHz; "rtf" is seconds of audio rendered per second of
// processing, "worst_us" the slowest single block.
void modeLayerProcessor(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    const int mode = (int)state.range(1);
    constexpr double rate = 48000.0;

    quorvane::QuorvaneProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.setParameterValue("fxMode", mode);
    processor.setParameterValue("intensity", 100.0);
    processor.prepareToPlay(rate, blockSize);
    for (const int code : heaviestScramble(mode))
    {
        const auto t = quorvane::moveIndexToTwist(code);
        processor.pushCommand({quorvane::ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0});
    }

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int64_t phase = 0;
    auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, 0.3f * std::sin(0.031f * (float)(phase + i)));
        phase += blockSize;
    };
    for (int warm = 0; warm < 48000 / blockSize; ++warm) // commands applied, stages faded in
    {
        fill();
        processor.processBlock(buffer, midi);
    }

    double total = 0.0;
    double worst = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fill();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        total += seconds;
        worst = std::max(worst, seconds);
    }
    state.counters["rtf"] = (double)state.iterations() * blockSize / rate / std::max(total, 1.0e-12);
    state.counters["worst_us"] = worst * 1.0e6;
}

BENCHMARK(modeLayerProcessor)
    ->ArgNames({"block", "mode"})
    ->ArgsProduct({{32, 512}, {0, 1, 2, 3, 4, 5, 6}})
    ->MinTime(2.0)
    ->Unit(benchmark::kMicrosecond);

} // namespace

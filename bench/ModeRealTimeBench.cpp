#include "processor/QuorvaneProcessor.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoveCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{

using quorvane::ModeLayerConfig;

constexpr int moreFxMode = 8;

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

// Of a few hundred reproducible 30-twist scrambles, the one that switches on the heaviest set of stages the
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
        for (int i = 0; i < 30; ++i)
        {
            x = x * 1664525u + 1013904223u;
            moves.push_back((int)((x >> 16) % 18u));
            cube.twist(quorvane::moveIndexToTwist(moves.back()));
        }
        const int w = mode < 7 ? weight(quorvane::deriveModeLayerConfig(cube, mode)) : 0;
        if (w > bestWeight)
        {
            bestWeight = w;
            best = moves;
        }
    }
    return best;
}

// CPU time of this thread: on a shared (virtual) machine the wall clock also counts the time the thread was
// not running at all, which says nothing about the code.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

// Loud program material: a low sine, a high sine and noise, near full scale.
class LoudInput
{
public:
    void fill(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = ((float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.4f;
            const float tone = 0.4f * std::sin(0.0173f * (float)(phase % 363)) +
                               0.2f * std::sin(0.291f * (float)(phase % 324));
            buffer.setSample(0, i, tone + noise);
            buffer.setSample(1, i, 0.9f * tone - noise);
        }
    }

private:
    int64_t phase = 0;
    unsigned seed = 77u;
};

// Every FX mode through the whole processor at 48 kHz with a scrambled cube and every effect the mode can
// play switched on, measured block by block over 20 s of audio after a warm-up. Counters, as fractions of
// one block's duration: "load" the mean (1 / real-time factor), "p99" the 99th-percentile block, "worst"
// the slowest block; "rtf" is seconds of audio rendered per second of processing; "p99_cpu" and "worst_cpu"
// the same two as thread CPU time.
void modeRealTime(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    const int mode = (int)state.range(1);
    constexpr double rate = 48000.0;
    const int blocks = (int)(20.0 * rate) / blockSize;
    const double blockSeconds = blockSize / rate;

    std::vector<double> seconds((size_t)blocks), cpuSeconds((size_t)blocks);
    double total = 0.0;
    for (auto _ : state)
    {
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
        // The effects the mode lets through all play: the ten in STUDIO and CHAOS, the nineteen in MORE FX.
        if (mode <= 1)
            for (int i = 0; i < quorvane::numCubeFxEffects; ++i)
                processor.pushCommand({quorvane::ProcessorCommand::setLevel, 0, 1, 1, i, 80});
        if (mode == moreFxMode)
            for (int i = 0; i < quorvane::numMoreFxEffects; ++i)
                processor.pushCommand({quorvane::ProcessorCommand::setLevel, 0, 1, 1, 100 + i, 80});

        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        LoudInput input;
        for (int warm = 0; warm < (int)(2.0 * rate) / blockSize; ++warm) // commands applied, stages in
        {
            input.fill(buffer);
            processor.processBlock(buffer, midi);
        }

        total = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            input.fill(buffer);
            const double cpuStart = threadSeconds();
            const auto start = std::chrono::steady_clock::now();
            processor.processBlock(buffer, midi);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            cpuSeconds[(size_t)b] = threadSeconds() - cpuStart;
            benchmark::DoNotOptimize(buffer.getReadPointer(0));
            seconds[(size_t)b] = s;
            total += s;
        }
        state.SetIterationTime(total);
    }

    std::sort(seconds.begin(), seconds.end());
    std::sort(cpuSeconds.begin(), cpuSeconds.end());
    const auto p99Index = (size_t)std::min(blocks - 1, (int)std::ceil(0.99 * blocks) - 1);
    const double p99 = seconds[p99Index];
    state.counters["rtf"] = blocks * blockSeconds / std::max(total, 1.0e-12);
    state.counters["load"] = total / (blocks * blockSeconds);
    state.counters["p99"] = p99 / blockSeconds;
    state.counters["worst"] = seconds.back() / blockSeconds;
    state.counters["p99_cpu"] = cpuSeconds[p99Index] / blockSeconds;
    state.counters["worst_cpu"] = cpuSeconds.back() / blockSeconds;
}

BENCHMARK(modeRealTime)
    ->ArgNames({"block", "mode"})
    ->ArgsProduct({{32, 64, 128, 512}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

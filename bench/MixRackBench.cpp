#include "mix/dsp/MixRack.h"
#include "mix/dsp/RackTables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <time.h>
#include <vector>

namespace
{
using namespace quorvane::mix;

constexpr double rate = 48000.0;

// A busy rack: 24 bands of every common kind, BUS compression, tape and drift at 50.
RackSettings busyRack(int phaseMode, int resolution)
{
    RackSettings s;
    s.rackOn = true;
    s.eq.model = eqConsole;
    s.eq.phaseMode = phaseMode;
    s.eq.resolution = resolution;
    for (int b = 0; b < numEqBands; ++b)
    {
        auto& band = s.eq.bands[(size_t)b];
        band.on = true;
        band.freqHz = 40.0f * std::pow(2.0f, (float)b * 0.38f);
        band.gainDb = (b % 2 == 0 ? 3.0f : -2.5f);
        band.q = 1.2f;
        band.type = b % 6 == 0 ? lowShelf : (b % 6 == 5 ? highShelf : bell);
    }
    s.eq.bands[0].type = lowCut;
    s.eq.bands[0].slope = 3;
    s.eq.bands[23].type = highCut;
    s.eq.bands[23].slope = 3;
    s.eq.bands[10].stereo = stereoMid;
    s.eq.bands[11].stereo = stereoSide;
    for (int b : {4, 8, 14, 18})
    {
        s.eq.bands[(size_t)b].dynamic = true;
        s.eq.bands[(size_t)b].thresholdDb = -40.0f;
    }
    s.compType = 3;
    s.compAmount = 50.0f;
    s.tape = 50.0f;
    s.drift = 50.0f;
    return s;
}

// CPU time of the calling thread: a busy machine's preemptions do not count against a block.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

void waitForKernel(MixRack& rack, const RackSettings& s, juce::AudioBuffer<float>& buffer, int blockSize)
{
    if (s.eq.phaseMode == zeroLatency)
        return;
    for (int i = 0; i < 4000 && rack.getEq().getActiveKernel() == nullptr; ++i)
    {
        rack.setSettings(s);
        rack.process(buffer, blockSize, false);
        juce::Thread::sleep(1);
    }
    for (int n = 0; n < (int)rate / 10; n += blockSize) // past the crossfade
    {
        rack.setSettings(s);
        rack.process(buffer, blockSize, false);
    }
}

// "cpu%" is the share of one core the rack takes in real time; "worst%" the slowest block against its own
// duration ("p99.9%" leaves out the rare preemptions of a busy machine; "worstCpu%" counts the thread's own
// CPU time, so preemptions do not count at all). Mode: 0 ZERO LATENCY, 1 NATURAL, 2
// LINEAR MEDIUM, 3 LINEAR MAX; moving: a gain changes every chunk.
void mixRackAt48k(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    const int mode = (int)state.range(1);
    const bool moving = state.range(2) != 0;
    const int phaseMode = mode == 0 ? zeroLatency : (mode == 1 ? naturalPhase : linearPhase);
    const int resolution = mode == 3 ? 3 : 1;

    auto rack = std::make_unique<MixRack>();
    auto settings = busyRack(phaseMode, resolution);
    rack->prepare(rate, blockSize, settings);
    // A second of input, precomputed so the timed loop only copies.
    const int inputLength = (int)rate;
    juce::AudioBuffer<float> input(2, inputLength + blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample(ch, i, 0.3f * std::sin(0.031f * (float)i * (1.0f + 0.1f * ch)));
    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    const auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input, ch, position, blockSize);
        position = (position + blockSize) % inputLength;
    };
    fill();
    waitForKernel(*rack, settings, buffer, blockSize);

    std::vector<double> took;
    took.reserve(1 << 20);
    double worstCpu = 0.0;
    int64_t chunk = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = threadSeconds();
        fill();
        if (moving)
            settings.eq.bands[6].gainDb = (float)(chunk % 12) - 6.0f;
        ++chunk;
        rack->setSettings(settings);
        rack->process(buffer, blockSize, false);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        worstCpu = std::max(worstCpu, threadSeconds() - startCpu);
        if (took.size() < took.capacity())
            took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(took.begin(), took.end());
    const double worst = took.empty() ? 0.0 : took.back();
    const double p999 = took.empty() ? 0.0 : took[(size_t)((double)(took.size() - 1) * 0.999)];
    const double blockSeconds = blockSize / rate;
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
    state.counters["cpu%"] = benchmark::Counter((double)state.iterations() * blockSeconds / 100.0,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["worst%"] = 100.0 * worst / blockSeconds;
    state.counters["p99.9%"] = 100.0 * p999 / blockSeconds;
    state.counters["worstCpu%"] = 100.0 * worstCpu / blockSeconds;
}

BENCHMARK(mixRackAt48k)
    ->ArgNames({"block", "mode", "moving"})
    ->ArgsProduct({{32, 128, 512}, {0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One 24-band kernel design on the calling thread. Mode: 1 NATURAL, 2 LINEAR MEDIUM, 3 LINEAR MAX.
void designFirFor24Bands(benchmark::State& state)
{
    const double designRate = (double)state.range(0);
    const int mode = (int)state.range(1);
    const auto settings = busyRack(mode == 1 ? naturalPhase : linearPhase, mode == 3 ? 3 : 1).eq;
    for (auto _ : state)
    {
        auto kernel = BandEq::designFir(settings, designRate, BandEq::partitionSize);
        benchmark::DoNotOptimize(kernel.get());
    }
}

BENCHMARK(designFirFor24Bands)
    ->ArgNames({"rate", "mode"})
    ->ArgsProduct({{48000, 96000}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

} // namespace

/*
 * Measures how long the whole processor takes per block on steady noise, with block sizes of 32
 * and 512. Setup sends scrambles and level edits as commands, running silent blocks between
 * scrambles, and the timed loop then replays one noise block through the same processor instance.
 */
#include "processor/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{

using quorvane::ProcessorCommand;

// CHAOS with a cube at least 30 twists from solved and all ten effects on through level edits, at 48 kHz.
// "rtf" is seconds of audio rendered per second; "worst" is the slowest block as a fraction of its duration.
void chaosAllEffectsAt48k(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    constexpr double rate = 48000.0;

    quorvane::QuorvaneProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    processor.setParameterValue("fxMode", 1);
    processor.setParameterValue("intensity", 85.0);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Stops at the first seed that reaches distance 30, or after 63 seeds; the "distance" counter
    // reports what was reached.
    for (int seed = 1; seed < 64 && processor.readSnapshot().cubeFxConfig.distance < 30; ++seed)
    {
        processor.pushCommand({ProcessorCommand::daily, 0, 1, 1, 20250000 + seed, 0});
        buffer.clear();
        processor.processBlock(buffer, midi);
    }
    for (int i = 0; i < quorvane::numCubeFxEffects; ++i)
        processor.pushCommand({ProcessorCommand::setLevel, 0, 1, 1, i, 90});

    // The fixed seed makes the noise, within ±0.3, repeat from run to run.
    juce::Random random(7);
    juce::AudioBuffer<float> input(2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample(ch, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));

    double worst = 0.0;
    for (auto _ : state)
    {
        // Processing overwrites the buffer, so it is refilled each pass; the copy counts towards
        // "rtf" but not "worst".
        buffer.makeCopyOf(input, true);
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        worst =
            std::max(worst, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["distance"] = processor.readSnapshot().cubeFxConfig.distance;
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    // A 32-sample block lasts 0.667 ms, so a slowest block of 0.2 ms gives 0.3.
    state.counters["worst"] = worst / (blockSize / rate);
}

BENCHMARK(chaosAllEffectsAt48k)->ArgName("block")->Arg(32)->Arg(512)->Unit(benchmark::kMicrosecond);

} // namespace

/*
 * Times the derivation of effect settings from a cube position, first through the whole processor
 * and then for each of the three mapping functions alone. The processor is scrambled by queued
 * commands, the separate functions get a cube twisted directly by scrambled. All setup happens
 * before the timed loops, and the cube does not change inside them.
 */
#include "processor/QuorvaneProcessor.h"
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"

#include <benchmark/benchmark.h>

namespace
{

quorvane::CubeState scrambled()
{
    quorvane::CubeState cube;
    // A fixed list of twelve moves gives the three derivation benchmarks the same position on each
    // run.
    for (const int code : {0, 4, 9, 13, 2, 7, 16, 11, 5, 14, 1, 8})
        cube.twist(quorvane::moveIndexToTwist(code));
    return cube;
}

// What every twist costs the audio thread: all three derivations, the mode gate and the engine copies.
void recomputeFx(benchmark::State& state)
{
    quorvane::QuorvaneProcessor processor;
    processor.setParameterValue("fxMode", (int)state.range(0));
    processor.prepareToPlay(48000.0, 512);
    for (int i = 0; i < 12; ++i) // a scrambled position through the command queue
        processor.pushCommand({quorvane::ProcessorCommand::daily, 0, 1, 1, 20260101 + i, 0});
    juce::AudioBuffer<float> block(2, 512);
    juce::MidiBuffer midi;
    // A new AudioBuffer holds undefined samples, so it is cleared before it is used as input.
    block.clear();
    // The commands wait in the queue until a block is processed. This one has to run before the
    // loop, or the timing would start from a position without them.
    processor.processBlock(block, midi);

    for (auto _ : state)
        processor.recomputeFx();
}
BENCHMARK(recomputeFx)->ArgName("mode")->Arg(0)->Arg(2)->Arg(5)->Arg(8)->Unit(benchmark::kNanosecond);

void deriveCubeFx(benchmark::State& state)
{
    const auto cube = scrambled();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::deriveCubeFxConfig(cube));
}
BENCHMARK(deriveCubeFx)->Unit(benchmark::kNanosecond);

void deriveModeLayer(benchmark::State& state)
{
    const auto cube = scrambled();
    const int mode = (int)state.range(0);
    // The result goes to DoNotOptimize because an unused one could let the compiler drop the call.
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::deriveModeLayerConfig(cube, mode));
}
BENCHMARK(deriveModeLayer)->ArgName("mode")->DenseRange(0, 6)->Unit(benchmark::kNanosecond);

void deriveMoreFx(benchmark::State& state)
{
    const auto cube = scrambled();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::deriveMoreFxConfig(cube));
}
BENCHMARK(deriveMoreFx)->Unit(benchmark::kNanosecond);

} // namespace

/*
 * Measures how long the MORE FX engine takes to process a stereo buffer, for each slot alone and
 * for one three-slot mix, at two block sizes. The engine is prepared and configured once per run.
 * Each iteration then writes a fresh stretch of a two-sine signal, times the process call by
 * itself and moves the song position on by one block.
 */
#include "engines/MoreFxEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{

// One past the last slot index, so the dense range below ends on it and it can't clash with a real
// slot.
constexpr int heaviestTriple = quorvane::numMoreFxEffects;

// The MORE FX engine at 48 kHz with one slot alone at full level, or the heaviest legal triple (ROBOT with
// BLUR and RESONATE). "rtf" is seconds of audio rendered per second; "worst_block_us" the slowest single
// chunk.
void moreFxAt48k(benchmark::State& state)
{
    using namespace quorvane;
    const int blockSize = (int)state.range(0);
    const int slot = (int)state.range(1);
    constexpr double rate = 48000.0;

    MoreFxEngine engine;
    engine.prepare(rate, blockSize);
    engine.setIntensity(100.0f);
    engine.setKey(9);
    MoreFxConfig config;
    for (int i = 0; i < 16; ++i)
    {
        config.timeFills[i] = (uint8_t)(i < 8 ? 0 : 1 + i % 7);
        config.chopLevels[i] = (uint8_t)(i % 2 == 0 ? 100 : 25);
        // 5 and 16 share no factor, so this visits all 16 steps once: 0, 5, 10, 15, 4 and so on.
        config.chopsOrder[i] = (uint8_t)((i * 5) % 16);
        config.chopsPitch[i] = (int8_t)(i % 4 == 0 ? 12 : 0);
    }
    config.blurFreezeBeats = 2;
    if (slot == heaviestTriple)
        for (int s : {(int)mfxRobot, (int)mfxBlur, (int)mfxResonate})
            config.slots[s] = {true, 100};
    else
        config.slots[slot] = {true, 100};
    engine.setConfig(config);

    juce::AudioBuffer<float> buffer(2, blockSize);
    BlockPosition position{120.0, true, 0.0};
    int64_t phase = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i,
                                 0.3f * std::sin(0.031f * (float)(phase + i)) +
                                     0.05f * std::sin(0.0071f * (float)((phase + i) * (phase + i) % 9973)));
        phase += blockSize;
        // Started after the buffer is filled, so the sine calls stay out of the worst figure.
        const auto start = std::chrono::steady_clock::now();
        engine.process(buffer, position);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        // 120 BPM is 2 beats per second: 512 samples advance the position by about 0.0213 beats.
        position.ppq += blockSize / rate * 2.0;
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    // The triple's index is past the effect slots, so it gets its own label instead of a name
    // lookup.
    state.SetLabel(slot == heaviestTriple ? "ROBOT+BLUR+RESONATE" : moreFxEffectNames[slot]);
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
    state.counters["worst_block_us"] = worst;
}

BENCHMARK(moreFxAt48k)
    ->ArgNames({"block", "slot"})
    ->ArgsProduct({{32, 512}, benchmark::CreateDenseRange(0, heaviestTriple, 1)})
    ->Unit(benchmark::kMicrosecond);

} // namespace

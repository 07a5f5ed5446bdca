/*
 * Times MixRack in 128-sample blocks at 48 kHz, across the equaliser phase modes and across the
 * compressor models. Both benchmarks fill a RackSettings and pass it to runRack, which prepares a
 * rack, lets it settle outside the timed loop and then feeds it a looped test sound. The settings
 * are handed over again before each block, so that call and the copy of the input are part of the
 * measured time.
 */
#include "mix/dsp/MixRack.h"
#include "mix/dsp/RackTables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using namespace quorvane::mix;

constexpr double rate = 48000.0;
constexpr int blockSize = 128;

// 24 CLEAN bands of the common kinds, 6 of them dynamic and working, two on the mid/side image.
EqSettings cleanBands(int phaseMode, int resolution)
{
    EqSettings eq;
    eq.model = eqClean;
    eq.phaseMode = phaseMode;
    eq.resolution = resolution;
    for (int b = 0; b < numEqBands; ++b)
    {
        auto& band = eq.bands[(size_t)b];
        band.on = true;
        // Bands sit 0.4 octave apart: band 0 at 35 Hz, band 23 at 35 * 2^9.2, about 20.6 kHz,
        // still below the 24 kHz Nyquist limit.
        band.freqHz = 35.0f * std::pow(2.0f, (float)b * 0.4f);
        band.gainDb = (b % 2 == 0 ? 3.5f : -2.5f);
        band.q = 1.1f;
        band.type = b % 6 == 1 ? lowShelf : (b % 6 == 4 ? highShelf : bell);
    }
    // The loop left both end bands as bells (0 % 6 = 0, 23 % 6 = 5), so the cuts replace no shelf.
    // Index 23 needs numEqBands to be at least 24.
    eq.bands[0].type = lowCut;
    eq.bands[0].slope = 2;
    eq.bands[23].type = highCut;
    eq.bands[23].slope = 2;
    eq.bands[9].stereo = stereoMid;
    eq.bands[15].stereo = stereoSide;
    for (int b : {3, 6, 9, 12, 15, 20})
    {
        auto& band = eq.bands[(size_t)b];
        band.dynamic = true;
        band.thresholdDb = -36.0f;
        // The range opposes the static gain: even bands sit at +3.5 dB and move by -6, odd ones at
        // -2.5 dB and move by +4.
        band.rangeDb = b % 2 == 0 ? -6.0f : 4.0f;
    }
    return eq;
}

// A second of a moving two-tone input, so the dynamic bands keep changing their gain.
juce::AudioBuffer<float> programme()
{
    // The extra block keeps a read that starts anywhere below sample 48000 inside the buffer.
    juce::AudioBuffer<float> input(2, (int)rate + blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            const double t = i / rate;
            const double swell = 0.5 + 0.5 * std::sin(6.283 * 1.7 * t);
            input.setSample(ch, i,
                            (float)(0.25 * swell * std::sin(6.283 * 180.0 * t * (1.0 + 0.01 * ch)) +
                                    0.1 * std::sin(6.283 * 2300.0 * t + ch)));
        }
    return input;
}

void settle(MixRack& rack, const RackSettings& s, juce::AudioBuffer<float>& buffer)
{
    // Modes with a kernel are run until one is active, with 1 ms sleeps so that real time passes.
    // The wait gives up after 4000 tries.
    if (s.eq.phaseMode != zeroLatency)
        for (int i = 0; i < 4000 && rack.getEq().getActiveKernel() == nullptr; ++i)
        {
            rack.setSettings(s);
            rack.process(buffer, blockSize, false);
            juce::Thread::sleep(1);
        }
    for (int n = 0; n < (int)rate / 5; n += blockSize) // past every ramp and crossfade
    {
        rack.setSettings(s);
        rack.process(buffer, blockSize, false);
    }
}

void runRack(benchmark::State& state, const RackSettings& settings)
{
    auto rack = std::make_unique<MixRack>();
    rack->prepare(rate, blockSize, settings);
    const auto input = programme();
    juce::AudioBuffer<float> buffer(2, blockSize);
    int position = 0;
    const auto fill = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input, ch, position, blockSize);
        // 48000 / 128 is exactly 375, so the position returns to 0 after 375 blocks.
        position = (position + blockSize) % (int)rate;
    };
    fill();
    settle(*rack, settings, buffer);
    for (auto _ : state)
    {
        // The rack works in place, so without a refill it would process its own output.
        fill();
        rack->setSettings(settings);
        rack->process(buffer, blockSize, false);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
}

// The equaliser alone, 48 kHz / 128; the time is per block. Mode: 0 ZERO LATENCY, 1 NATURAL, 2 LINEAR MEDIUM,
// 3 LINEAR MAX.
void rackEqCost(benchmark::State& state)
{
    const int mode = (int)state.range(0);
    RackSettings s;
    s.rackOn = true;
    s.eq = cleanBands(mode == 0 ? zeroLatency : (mode == 1 ? naturalPhase : linearPhase), mode == 3 ? 3 : 1);
    s.compType = 0;
    runRack(state, s);
}

BENCHMARK(rackEqCost)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kNanosecond)->UseRealTime();

// Compressor, tape and drift at 50 with the equaliser off, 48 kHz / 128. Model: 1 FET, 2 OPTO, 3 BUS,
// 4 VARI-MU.
void rackModulesCost(benchmark::State& state)
{
    RackSettings s;
    s.rackOn = true;
    s.eq.model = eqOff;
    s.compType = (int)state.range(0);
    s.compAmount = 60.0f;
    s.tape = 50.0f;
    s.drift = 50.0f;
    runRack(state, s);
}

BENCHMARK(rackModulesCost)->ArgName("comp")->DenseRange(1, 4)->Unit(benchmark::kNanosecond)->UseRealTime();

} // namespace

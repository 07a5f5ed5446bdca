#include "bench/VocalChainEveryStage.h"
#include "processor/QuorvaneProcessor.h"
#include "vox/dsp/VoxEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

namespace
{

constexpr double rate = 48000.0;

using quorvane::bench::vocalChainEveryStage;

// A sung line: 12 harmonics, breath noise 20 dB down, three notes with gaps, vibrato and a glide.
std::vector<float> sungVoice(double seconds)
{
    std::vector<float> out((size_t)(seconds * rate));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = std::fmod((double)i / rate, 3.0);
        const bool voiced = std::fmod(t, 1.0) < 0.85;
        const double midi =
            57.0 + 5.0 * std::min(1.0, std::floor(t) + std::fmod(t, 1.0) / 0.3 * (t >= 1.0 && t < 2.0)) +
            0.4 * std::sin(6.283185307179586 * 5.5 * t);
        phase += 440.0 * std::pow(2.0, (midi - 69.0) / 12.0) / rate;
        phase -= std::floor(phase);
        double v = 0.0;
        for (int k = 1; k <= 12; ++k)
            v += std::sin(6.283185307179586 * k * phase) / k;
        out[i] = voiced ? (float)(0.25 * v + 0.025 * noise(random)) : 0.0f;
    }
    return out;
}

// The processor in VOCAL CHAIN on the sung voice. "rtf" is seconds of audio per second of rendering;
// "worst" the slowest block as a share of its own duration.
void vocalChainProcessor(benchmark::State& state)
{
    const int block = (int)state.range(0);
    auto processor = std::make_unique<quorvane::QuorvaneProcessor>();
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);
    processor->setParameterValue("fxMode", 7);
    processor->setParameterValue("intensity", 70);
    processor->setVoxString(vocalChainEveryStage);

    const auto voice = sungVoice(4.0);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    size_t at = 0;
    double worst = 0.0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample(ch, i, voice[(at + (size_t)i) % voice.size()]);
        at += (size_t)block;
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock(buffer, midi);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * block / rate, benchmark::Counter::kIsRate);
    state.counters["worst"] = worst / (block / rate);
}
BENCHMARK(vocalChainProcessor)->ArgName("block")->Arg(32)->Arg(128)->Arg(512)->UseRealTime();

// One pitch analysis (YIN over 400 lags of 624 samples) with the correction that follows it.
void tunerAnalyse(benchmark::State& state)
{
    auto tuner = std::make_unique<quorvane::vox::Tuner>();
    tuner->prepare(rate);
    for (const float x : sungVoice(0.3))
        tuner->process(x);
    for (auto _ : state)
    {
        tuner->analyse();
        benchmark::DoNotOptimize(tuner->targetRatio);
    }
}
BENCHMARK(tunerAnalyse);

// A rebuild with every stage on, as a knob drag causes once per block.
void engineRebuild(benchmark::State& state)
{
    auto engine = std::make_unique<quorvane::vox::VoxEngine>();
    engine->params = quorvane::vox::parseVoxParams(vocalChainEveryStage);
    engine->prepare(rate, 512);
    for (auto _ : state)
    {
        engine->rebuild();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(engineRebuild);

// The reverb and echo tails ringing into silence, every stage on, 512-sample blocks.
void tailIntoSilence(benchmark::State& state)
{
    auto engine = std::make_unique<quorvane::vox::VoxEngine>();
    engine->params = quorvane::vox::parseVoxParams(vocalChainEveryStage);
    engine->setEngineVersion(2);
    engine->prepare(rate, 512);
    const auto voice = sungVoice(1.0);
    std::vector<float> left(512), right(512);
    for (size_t at = 0; at + 512 <= voice.size(); at += 512)
        engine->process(voice.data() + at, left.data(), right.data(), 512, 120.0, 1.4f);
    const std::vector<float> silence(512, 0.0f);
    for (auto _ : state)
    {
        engine->process(silence.data(), left.data(), right.data(), 512, 120.0, 1.4f);
        benchmark::DoNotOptimize(left.data());
    }
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * 512 / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(tailIntoSilence);

} // namespace

#include "processor/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{

// processBlock of the whole processor at 48 kHz; "rtf" is seconds of audio rendered per second.
void processBlockAt48k(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    const int mode = (int)state.range(1);
    constexpr double rate = 48000.0;

    quorvane::QuorvaneProcessor processor;
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    processor.setParameterValue("fxMode", mode);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int64_t phase = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, 0.3f * std::sin(0.031f * (float)(phase + i)));
        phase += blockSize;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["rtf"] =
        benchmark::Counter((double)state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}

BENCHMARK(processBlockAt48k)
    ->ArgNames({"block", "mode"})
    ->ArgsProduct({{32, 128, 512}, {0, 1, 7, 8}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The one GUI runtime for every benchmark: a static one inside a benchmark is destroyed at exit after
    // JUCE's own statics made later than it, and its shutdown then works on freed memory.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "engines/modelayer/LayerReverbBus.h"
#include "processor/dsp/PartitionedConvolution.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

// The reverb bus's 4.2 s stereo response at 48 kHz, convolved with noise block by block, by our partitioned
// convolution and by JUCE's (the reverb's previous engine) in the same run. Counters: "rtf" seconds of audio
// per second of work, "worst" the slowest block as a fraction of its duration, and in the second benchmark
// "juce_over_ours" the ratio of JUCE's time to ours.
const juce::AudioBuffer<float>& reverbResponse()
{
    static const juce::AudioBuffer<float> response = []
    {
        quorvane::LayerReverbBus bus;
        bus.prepare(48000.0, 32);
        return bus.impulseResponse();
    }();
    return response;
}

constexpr double rate = 48000.0;

juce::AudioBuffer<float> noiseBlock(int blockSize)
{
    juce::AudioBuffer<float> block(2, blockSize);
    juce::Random random(3);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample(ch, i, random.nextFloat() - 0.5f);
    return block;
}

struct Timing
{
    double total = 0.0, worst = 0.0;
};

// Runs `process` over 20 s of audio in blocks after 1 s of warm-up.
template <typename Process> Timing timeBlocks(int blockSize, Process&& process)
{
    const auto input = noiseBlock(blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    Timing timing;
    const int warm = (int)rate / blockSize;
    const int blocks = (int)(20.0 * rate) / blockSize;
    for (int b = 0; b < warm + blocks; ++b)
    {
        buffer.makeCopyOf(input, true);
        const auto start = std::chrono::steady_clock::now();
        process(buffer);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        if (b >= warm)
        {
            timing.total += s;
            timing.worst = std::max(timing.worst, s);
        }
    }
    return timing;
}

Timing timeOurs(int blockSize)
{
    quorvane::PartitionedConvolution convolution;
    convolution.prepare(reverbResponse());
    return timeBlocks(blockSize, [&](juce::AudioBuffer<float>& buffer)
                      { convolution.process(buffer.getArrayOfWritePointers(), 2, buffer.getNumSamples()); });
}

Timing timeJuce(int blockSize)
{
    juce::dsp::ConvolutionMessageQueue queue;
    juce::dsp::Convolution convolution{juce::dsp::Convolution::NonUniform{512}, queue};
    const juce::dsp::ProcessSpec spec{rate, (juce::uint32)blockSize, 2};
    convolution.prepare(spec);
    convolution.loadImpulseResponse(juce::AudioBuffer<float>(reverbResponse()), rate,
                                    juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                    juce::dsp::Convolution::Normalise::no);
    convolution.prepare(spec); // installs the response now
    convolution.reset();
    return timeBlocks(blockSize,
                      [&](juce::AudioBuffer<float>& buffer)
                      {
                          juce::dsp::AudioBlock<float> block(buffer);
                          convolution.process(juce::dsp::ProcessContextReplacing<float>(block));
                      });
}

void report(benchmark::State& state, const Timing& timing, int blockSize)
{
    const double audio = 20.0;
    state.counters["rtf"] = audio / std::max(timing.total, 1.0e-12);
    state.counters["worst"] = timing.worst / (blockSize / rate);
}

void convolutionSideBySide(benchmark::State& state)
{
    const int blockSize = (int)state.range(0);
    Timing ours, theirs;
    for (auto _ : state)
    {
        ours = timeOurs(blockSize);
        theirs = timeJuce(blockSize);
        state.SetIterationTime(ours.total);
    }
    report(state, ours, blockSize);
    state.counters["juce_rtf"] = 20.0 / std::max(theirs.total, 1.0e-12);
    state.counters["juce_worst"] = theirs.worst / (blockSize / rate);
    state.counters["juce_over_ours"] = theirs.total / std::max(ours.total, 1.0e-12);
}

BENCHMARK(convolutionSideBySide)
    ->ArgName("block")
    ->Arg(32)
    ->Arg(128)
    ->Arg(512)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

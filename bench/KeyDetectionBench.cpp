#include "processor/dsp/KeyDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

using quorvane::KeyDetectFeed;
using quorvane::KeyDetectorState;

// Fills the feed with a chord at the given input rate until it holds `samples` decimated samples.
void fillFeed(KeyDetectFeed& feed, double inputRate, int samples)
{
    juce::AudioBuffer<float> block(1, 512);
    double t = 0.0;
    while (feed.getNumReady() < samples)
    {
        for (int i = 0; i < 512; ++i, t += 1.0 / inputRate)
            block.setSample(0, i,
                            (float)(0.1 * (std::sin(2 * M_PI * 261.63 * t) + std::sin(2 * M_PI * 329.63 * t) +
                                           std::sin(2 * M_PI * 392.0 * t))));
        feed.push(block, 512);
    }
}

// One hop: the 8192-point transform, the 4095-bin scan and the decision. The editor runs it on its 16-ms
// tick, so a hop should stay well under a millisecond.
void keyDetectionHop(benchmark::State& state)
{
    const double inputRate = state.range(0) == 11025 ? 44100.0 : 48000.0;
    KeyDetectFeed feed;
    feed.prepare(inputRate);
    KeyDetectorState detector;
    detector.analysedSeconds = 3.0;
    fillFeed(feed, inputRate, 2048);
    int s1, n1, s2, n2;
    feed.prepareToRead(2048, s1, n1, s2, n2);
    quorvane::pushKeySamples(detector, feed.getSamples(), s1, n1);
    for (auto _ : state)
        quorvane::analyseKeyHop(detector, feed.getFeedRate());
    state.counters["feedHz"] = feed.getFeedRate();
}
BENCHMARK(keyDetectionHop)->Arg(11025)->Arg(12000)->Unit(benchmark::kMicrosecond);

// The first tick after an editor opens on a full feed: 65,535 samples, 31 hops in one go.
void firstTickOnAFullFeed(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        KeyDetectFeed feed;
        feed.prepare(44100.0);
        fillFeed(feed, 44100.0, KeyDetectFeed::fifoSize - 1);
        KeyDetectorState detector;
        state.ResumeTiming();
        quorvane::runKeyDetection(detector, feed);
        benchmark::DoNotOptimize(detector.detectedKey.load());
    }
}
BENCHMARK(firstTickOnAFullFeed)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

#include "mix/dsp/RackTables.h"
#include "mix/ui/MixPanel.h"
#include "processor/QuorvaneProcessor.h"
#include "visuals/ThemePalette.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace
{

// A prepared processor with 24 bands, eight of them dynamic and moving on loud noise, so both analyser
// rings are full and the live curve is redrawn every frame.
struct BusyRack
{
    BusyRack() : block(2, 512)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        set("rackOn", 1);
        set("eqType", 1);
        for (int n = 1; n <= 24; ++n)
        {
            const auto b = "b" + juce::String(n);
            set(b + "Type", n == 1 ? quorvane::mix::lowCut : quorvane::mix::bell);
            set(b + "Hz", 25.0 * std::pow(1.32, n));
            set(b + "Gain", ((n % 5) - 2) * 2.5);
            set(b + "Q", 1.4);
            set(b + "On", 1);
            if (n % 3 == 0)
            {
                set(b + "Dyn", 1);
                set(b + "Thr", -50);
                set(b + "Range", n % 2 == 0 ? -8 : 6);
            }
        }
        feed(40);
    }
    void set(const juce::String& id, double v) { processor.setParameterValue(id, v); }
    void feed(int blocks)
    {
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    block.setSample(ch, i, 0.6f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock(block, midi);
        }
    }

    quorvane::QuorvaneProcessor processor;
    juce::AudioBuffer<float> block;
    juce::Random random{3};
};

// One frame of the EQ graph at its panel size (1032 x 370): refresh (two 4096-point spectra, the live
// curve) and paint, at device scale 1 or 2. Audio arrives between frames as the 33 ms timer would see it.
void graphFrame(benchmark::State& state)
{
    const int scale = (int)state.range(0);
    quorvane::applyThemePalette(0);
    BusyRack rack;
    quorvane::mix::EqGraph graph(rack.processor);
    graph.setSize(1032, 370);
    juce::Image image(juce::Image::ARGB, 1032 * scale, 370 * scale, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        rack.feed(3);
        state.ResumeTiming();
        graph.refresh();
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        graph.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
    if (!graph.dynamicMoving)
        state.SkipWithError("the dynamic bands are not moving");
    state.counters["target_ms"] = scale == 1 ? 4.0 : 8.0;
}
BENCHMARK(graphFrame)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A whole-panel frame (timer tick and a full repaint with its children), as a drag repaints it (range 1 =
// 0); or one tick as the timer repaints it: the graph, the meter and the spinning icon (range 1 = 1).
void panelFrame(benchmark::State& state)
{
    const int scale = (int)state.range(0);
    const bool tick = state.range(1) != 0;
    quorvane::applyThemePalette(0);
    BusyRack rack;
    quorvane::mix::MixPanel panel(rack.processor, {});
    panel.setSize(1080, 860);
    juce::RectangleList<int> region(panel.getLocalBounds());
    if (tick)
    {
        region = panel.graph.getBounds();
        region.add(panel.grMeterArea.expanded(4));
        region.add(panel.randomButton.getBounds().expanded(4));
    }
    juce::Image image(juce::Image::ARGB, 1080 * scale, 860 * scale, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        rack.feed(3);
        if (tick && panel.spin < 0.0f)
            panel.spin = 0.0f;
        state.ResumeTiming();
        panel.timerCallback();
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        g.reduceClipRegion(region);
        panel.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
    // The whole panel in 8 / 16 ms; a tick of the 33-ms timer with a third to spare.
    state.counters["target_ms"] = tick ? 22.0 : (scale == 1 ? 8.0 : 16.0);
}
BENCHMARK(panelFrame)
    ->ArgNames({"scale", "tick"})
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The static curves of 24 bands, as every drag event recomputes them.
void computeCurves(benchmark::State& state)
{
    quorvane::applyThemePalette(0);
    BusyRack rack;
    quorvane::mix::EqGraph graph(rack.processor);
    graph.setSize(1032, 370);
    graph.refresh();
    for (auto _ : state)
    {
        graph.computeCurves();
        benchmark::DoNotOptimize(graph.totalCurve.data());
    }
}
BENCHMARK(computeCurves)->Unit(benchmark::kMicrosecond);

} // namespace

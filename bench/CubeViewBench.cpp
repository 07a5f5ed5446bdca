#include "processor/QuorvaneProcessor.h"
#include "visuals/CubeView.h"
#include "visuals/ThemePalette.h"

#include <benchmark/benchmark.h>

namespace
{

// One paint of the cube view at the editor's size (584 x 460), as the 16-ms editor tick repaints it: plain
// (ARCADE) or VECTOR, device scale 1 or 2, resting or half way through a twist.
void paintCubeView(benchmark::State& state)
{
    const int scale = (int)state.range(0);
    const int theme = (int)state.range(1);
    const bool twisting = state.range(2) != 0;

    quorvane::applyThemePalette(theme);
    quorvane::QuorvaneProcessor processor;
    quorvane::CubeView view(processor);
    view.setSize(584, 460);
    double now = 10.0;
    view.clock = [&now] { return now; };
    if (twisting)
    {
        processor.pushCommand({quorvane::ProcessorCommand::twist, 1, 1, 1, 0, 0});
        processor.serviceCommandsWhenIdle();
        view.advanceAnimation();
        now += 0.13; // half of a lone twist
    }

    juce::Image image(juce::Image::ARGB, 584 * scale, 460 * scale, true);
    for (auto _ : state)
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        view.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
    if (twisting != view.isTwisting() || view.getFaces().empty())
        state.SkipWithError("the view is not in the state measured");
}

BENCHMARK(paintCubeView)
    ->ArgNames({"scale", "theme", "twisting"})
    ->ArgsProduct({{1, 2}, {quorvane::themeArcade, quorvane::themeVector}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

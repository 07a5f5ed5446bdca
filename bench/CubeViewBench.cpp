#include "editor/QuorvaneEditor.h"
#include "processor/QuorvaneProcessor.h"
#include "visuals/CubeView.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemePalette.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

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

// One paint of the cube view at the editor's size in the RETRO, SKETCH and THROWED looks. Twisting frames
// advance the twist a little every frame, so the cached pictures miss every time; THROWED keeps its drips
// swinging with a kick every frame.
void paintThemedCubeView(benchmark::State& state)
{
    const int scale = (int)state.range(0);
    const int theme = (int)state.range(1);
    const bool twisting = state.range(2) != 0;

    quorvane::applyThemePalette(theme);
    quorvane::QuorvaneProcessor processor;
    quorvane::CubeView view(processor);
    view.setSize(584, 460);
    view.seedDripRandomForTesting(7);
    double now = 10.0;
    view.clock = [&now] { return now; };

    juce::Image image(juce::Image::ARGB, 584 * scale, 460 * scale, true);
    const auto paint = [&]
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        view.paintEntireComponent(g, false);
    };
    paint(); // the first paint builds the pictures that a resting cube reuses
    int frame = 0;

    for (auto _ : state)
    {
        if (twisting)
        {
            state.PauseTiming();
            if (!view.isTwisting())
            {
                processor.pushCommand({quorvane::ProcessorCommand::twist, 1, 1, 1, 0, 0});
                processor.serviceCommandsWhenIdle();
                view.advanceAnimation();
            }
            // A new angle every frame, always inside the twist: a miss every time.
            frame = (frame + 1) % 40;
            now = view.getTwistStart() + view.getTwistDuration() * (0.1 + 0.02 * frame);
            if (theme == quorvane::themeThrowed)
            {
                view.kickDrips(true);
                view.stepParticles(0.016);
            }
            state.ResumeTiming();
        }
        paint();
        benchmark::DoNotOptimize(image.getPixelData());
    }
    if (view.getFaces().empty())
        state.SkipWithError("nothing was drawn");
    // A twisting frame has to fit the editor's 16-ms tick with room to spare.
    if (twisting)
        state.counters["target_ms"] = scale == 1 ? 8.0 : 14.0;
}

BENCHMARK(paintThemedCubeView)
    ->ArgNames({"scale", "theme", "twisting"})
    ->ArgsProduct({{1, 2}, {quorvane::themeRetro, quorvane::themeSketch, quorvane::themeThrowed}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The two textures, each built from scratch as on first use.
void buildPencilTexture(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::makePencilHatchTexture().getPixelData());
}
BENCHMARK(buildPencilTexture)->Unit(benchmark::kMillisecond);

void buildPaperTexture(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::makePaperTexture().getPixelData());
}
BENCHMARK(buildPaperTexture)->Unit(benchmark::kMillisecond);

// One paint of the whole editor (canvas and every control) in each theme with a look of its own, at device
// scale 1 or 2; VECTOR and RETRO print the time a paint has to fit in.
void paintEditorCanvas(benchmark::State& state)
{
    // The editor keeps settings and usage files: keep them out of the real home.
    static const juce::TemporaryFile home;
    home.getFile().createDirectory();
    setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    const int theme = (int)state.range(0);
    const int scale = (int)state.range(1);
    quorvane::applyThemePalette(theme);
    quorvane::QuorvaneProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    if (auto* e = dynamic_cast<quorvane::QuorvaneEditor*>(editor.get()))
        e->themeMenuResult(theme + 1);
    juce::Image image(juce::Image::ARGB, editor->getWidth() * scale, editor->getHeight() * scale, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        editor->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
    if (theme == quorvane::themeVector || theme == quorvane::themeRetro)
        state.counters["target_ms"] = 10.0;
    editor.reset();
    home.getFile().deleteRecursively();
}
BENCHMARK(paintEditorCanvas)
    ->ArgNames({"theme", "scale"})
    ->ArgsProduct({{quorvane::themeVector, quorvane::themeRetro, quorvane::themeSketch, quorvane::themeSlate,
                    quorvane::themeSession},
                   {1, 2}})
    ->Unit(benchmark::kMillisecond);

} // namespace

#include "editor/NewsPill.h"
#include "editor/UpdateNotice.h"
#include "visuals/ThemePalette.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

// No installation configuration: the pill's feed request answers at once, nothing leaves the machine.
void withoutService()
{
    setenv("QUORVANE_INSTALLATION_CONFIG", "/nonexistent/quorvane-bench-installation.json", 1);
}

quorvane::news::Item releaseWithThreeNotes()
{
    quorvane::news::Item item;
    item.id = "n1";
    item.title = "Fresh presets dropped this week";
    item.url = "https://service.example/n1";
    item.latestVersion = "0.8.0";
    item.latestTitle = "The big spring update";
    item.latestUrl = "https://service.example/get";
    item.latestNotes = juce::StringArray("Faster cube animation", "Four new themes", "EQ MATCH reads FLAC");
    return item;
}

// One frame of the update card over the whole 1080 x 860 canvas, as its 33-ms timer repaints it, at
// window scale 1 or 1.6 (range in tenths), faded in and mid-pulse.
void paintUpdateNotice(benchmark::State& state)
{
    const float scale = (float)state.range(0) / 10.0f;
    quorvane::applyThemePalette(quorvane::themeArcade);
    quorvane::UpdateNotice card(releaseWithThreeNotes());
    card.stopTimer();
    card.setSize(1080, 860);
    card.ticks = 40;
    card.phase = 0.25;

    juce::Image image(juce::Image::ARGB, juce::roundToInt(1080 * scale), juce::roundToInt(860 * scale), true);

    {
        // The first frame renders the cached shadows; the card's later frames are what is measured.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        card.paintEntireComponent(g, false);
    }

    for (auto _ : state)
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        card.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
}

// One frame of the news pill in its 440 x 42 slot of the canvas (normal and loud), at scale 1 or 1.6.
void paintNewsPill(benchmark::State& state)
{
    withoutService();
    const float scale = (float)state.range(0) / 10.0f;
    quorvane::applyThemePalette(quorvane::themeArcade);
    quorvane::NewsPill pill;
    pill.item = releaseWithThreeNotes();
    pill.item.loud = state.range(1) != 0;
    pill.item.colour = juce::Colour(0xffff8800);
    pill.setSize(440, 42);
    pill.pulsePhase = 0.25;
    pill.shinePhase = 0.5; // the light band is crossing

    juce::Image image(juce::Image::ARGB, juce::roundToInt(440 * scale), juce::roundToInt(42 * scale), true);

    for (auto _ : state)
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        pill.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }
}

BENCHMARK(paintUpdateNotice)->ArgName("scale_x10")->Arg(10)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(paintNewsPill)
    ->ArgNames({"scale_x10", "loud"})
    ->ArgsProduct({{10, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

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

// The update card over the whole 1080 x 860 canvas at window scale 1, 1.6 or 2 (range in tenths), mid-pulse:
// a whole frame as the fade-in paints it (range 1 = 0) or a tick once it has faded in, which repaints
// only the glows, the outline and the button (range 1 = 1). Prints the frame's budget beside the figure.
void paintUpdateNotice(benchmark::State& state)
{
    const float scale = (float)state.range(0) / 10.0f;
    const bool tick = state.range(1) != 0;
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

    // Repainted as the window does it: in whole device pixels, cleared first as the canvas under the card
    // would be.
    juce::RectangleList<int> pixels;
    for (const auto& r : tick ? card.pulseRegion() : juce::RectangleList<int>(card.getLocalBounds()))
        pixels.add((r.toFloat() * scale).getSmallestIntegerContainer().getIntersection(image.getBounds()));

    for (auto _ : state)
    {
        for (const auto& r : pixels)
            image.clear(r);
        juce::Graphics g(image);
        g.reduceClipRegion(pixels);
        g.addTransform(juce::AffineTransform::scale(scale));
        card.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }

    // 10 ms at 1.6; at any scale a 33-ms tick with a third to spare.
    state.counters["target_ms"] = state.range(0) == 16 ? 10.0 : 22.0;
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
    pill.item.colour = {0xffff8800};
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

BENCHMARK(paintUpdateNotice)
    ->ArgNames({"scale_x10", "tick"})
    ->ArgsProduct({{10, 16, 20}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paintNewsPill)
    ->ArgNames({"scale_x10", "loud"})
    ->ArgsProduct({{10, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

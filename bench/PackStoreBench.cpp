#include "presets/packs/PackCatalogue.h"
#include "presets/ui/CubeImageCache.h"
#include "presets/ui/PackStore.h"

#include <benchmark/benchmark.h>

namespace
{

// One 33-ms tick of the pack store at 1080 x 860 drawn at scale 1.6 or 2 (range in tenths): the timer's step,
// then a paint of what it repaints, with 15 tiles in view, every other one with a 360-pixel picture and the
// rest with the placeholder face; optionally with a card open (the tiles under it still repaint).
void packStoreTick(benchmark::State& state)
{
    const bool cardOpen = state.range(0) != 0;
    const float scale = (float)state.range(1) / 10.0f;

    quorvane::packs::releaseStoreArtworkCache();
    juce::Image picture(juce::Image::ARGB, 360, 360, true);
    picture.clear(picture.getBounds(), juce::Colour(0xff3388ee));

    quorvane::PackStore store;
    store.setBounds(0, 0, 1080, 860);
    store.packs.clear();

    for (int i = 0; i < 15; ++i)
    {
        quorvane::packs::Pack pack;
        pack.n = i + 1;
        pack.id = "pack-" + juce::String(i) + (i < 5 ? "-kit" : "");
        pack.name = "Pack " + juce::String(i + 1);
        pack.tag = "dusty";
        pack.count = 24;
        pack.color = {juce::Colour::fromHSV((float)i / 15.0f, 0.7f, 0.9f, 1.0f).getARGB()};
        pack.names.add("One");
        quorvane::PresetData preview;
        preview.name = "Preview " + juce::String(i);
        pack.previews.push_back(preview);
        // Known ids never reach the network: a null entry is a placeholder for the process.
        quorvane::packs::cubeImageCache().images[pack.id] = i % 2 == 0 ? picture : juce::Image();
        store.packs.push_back(pack);
    }

    store.rebuildTiles();

    if (cardOpen)
    {
        store.openDetail(3, false);
        for (int i = 0; i < 7; ++i)
            store.timerCallback();
    }

    juce::Image image(juce::Image::ARGB, juce::roundToInt(1080 * scale), juce::roundToInt(860 * scale), true);

    // What the tick repaints: the moving cubes of the tiles in view, or with the card open only its cube area
    // (the scrim only while the card animates; it has settled here).
    juce::RectangleList<int> dirty;
    for (auto* tile : store.grid.tiles)
        if (!cardOpen && tile->getBounds().intersects(store.viewport.getViewArea()))
            dirty.add(
                store.getLocalArea(tile, tile->movingArea()).getIntersection(store.viewport.getBounds()));
    if (cardOpen)
        dirty.add(store.getLocalArea(&store.detail, store.detail.cubeArea().expanded(20.0f).toNearestInt()));

    // Once before measuring: the pictures that do not move are made on the first paint.
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        store.paintEntireComponent(g, false);
    }

    for (auto _ : state)
    {
        store.timerCallback();
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(dirty);
        store.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelData());
    }

    int visible = 0;
    for (auto* tile : store.grid.tiles)
        visible += tile->getBounds().intersects(store.viewport.getViewArea()) ? 1 : 0;

    if (visible != 15 || store.detail.isVisible() != cardOpen)
        state.SkipWithError("the store is not in the state measured");

    quorvane::packs::releaseStoreArtworkCache();
    // 10 ms at 1.6; at 2 the 33-ms tick with a third to spare.
    state.counters["target_ms"] = state.range(1) == 16 ? 10.0 : 22.0;
}

BENCHMARK(packStoreTick)
    ->ArgNames({"cardOpen", "scale_x10"})
    ->ArgsProduct({{0, 1}, {16, 20}})
    ->Unit(benchmark::kMillisecond);

} // namespace

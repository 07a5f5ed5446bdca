/*
 * Times the painting of VocalView and the rebuilding of its preset list. Rig plays a synthetic
 * voice through a real processor before the timing starts, so the view has pitch data to draw, and
 * can add a list of notes for the edit mode. The paint benchmarks draw into an image at scale 1 or
 * 2, either the whole view or the three regions of one tick. The preset benchmark first moves the
 * home folder to a temporary one and fills it with files.
 */
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "processor/QuorvaneProcessor.h"
#include "visuals/ThemePalette.h"
#include "vox/ui/VocalView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// The vocal page at its size in the editor (1044 x 772): a whole paint, and the regions that one 33 ms tick
// repaints (pitch area, meter, DETECT and TUNE), in LIVE with a full live ring and in EDIT with 1,000
// notes over a long pitch curve; and the preset list rebuilt over 500 files.
namespace
{

// Presets live in a home of the benchmark's own, never in the user's Music folder.
void ensureBenchHome()
{
    // A home that already has the prefix is kept, so repeated calls create one folder and register
    // one clean-up.
    const char* home = std::getenv("HOME");
    if (home != nullptr && std::string(home).rfind("/tmp/qv-bench-home", 0) == 0)
        return;
    // Static because mkdtemp writes the final name into it and the exit handler, which captures
    // nothing, reads it later. It is constructed before the handler is registered, so it is
    // destroyed after the handler has run.
    static std::string pattern = "/tmp/qv-bench-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(pattern); });
}

// A processor that has sung for a while: live rings full, and with notes the captured pitch curve.
struct Rig
{
    explicit Rig(double seconds, int notes)
    {
        processor.setPlayHead(&head);
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        processor.setParameterValue("fxMode", 7);
        processor.setVoxString("tune=1;key=9;scale=1;auto=0");
        juce::AudioBuffer<float> block(2, 512);
        double t = 0.0;
        // Rounded down to whole blocks: 3 s gives 281 blocks, 330 s gives 30937.
        for (int b = 0; b < (int)(seconds * 48000.0 / 512.0); ++b)
        {
            for (int i = 0; i < 512; ++i, t += 1.0 / 48000.0)
            {
                // The pitch climbs by 5 semitones each second and starts again after four: 57, 62,
                // 67, 72. Note 57 is 220 Hz.
                const double midi = 57.0 + 5.0 * std::floor(std::fmod(t, 4.0));
                const float s = 0.2f * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 440.0 *
                                                       std::pow(2.0, (midi - 69.0) / 12.0) * t);
                block.setSample(0, i, s);
                block.setSample(1, i, s);
            }
            juce::MidiBuffer midi;
            processor.processBlock(block, midi);
            // At 120 BPM a second holds two quarter notes, so a 512-sample block moves the
            // position by about 0.021.
            head.position += 512.0 / 48000.0 * 2.0;
        }
        if (notes > 0)
        {
            // The capture comes first, then the generated list is set, so the number of notes is
            // the caller's choice and not a result of the singing.
            processor.captureVoxNotes();
            std::vector<quorvane::vox::VoxNote> list;
            // Notes start 0.5 apart and last 0.4, so no two overlap.
            for (int i = 0; i < notes; ++i)
                list.push_back({i * 0.5, i * 0.5 + 0.4, 57.0f + (float)(i % 7), (i % 3) == 0 ? 1.0f : 0.0f});
            processor.setVoxNotes(list);
            processor.setVoxEditModeOnMessageThread(true);
        }
    }

    struct Head : juce::AudioPlayHead
    {
        double position = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(120.0);
            info.setPpqPosition(position);
            info.setIsPlaying(true);
            return info;
        }
    } head;
    // Declared after head, so it is destroyed first and its play head pointer stays valid for its
    // whole life.
    quorvane::QuorvaneProcessor processor;
};

void paintInto(benchmark::State& state, quorvane::VocalView& view, juce::Rectangle<int> region, int scale)
{
    juce::Image image(juce::Image::ARGB, 1044 * scale, 772 * scale, true);
    for (auto _ : state)
    {
        // A new context for each pass, since transforms add up: a reused one would draw at scale
        // 2, then 4.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale((float)scale));
        // The clip follows the transform, so the region is given in view units. Set before it, the
        // whole view at scale 2 would cover just a quarter of the image.
        g.reduceClipRegion(region);
        view.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}

void paintWholeView(benchmark::State& state)
{
    const int scale = (int)state.range(0);
    quorvane::applyThemePalette((int)state.range(1));
    Rig rig(3.0, 0);
    quorvane::VocalView view(rig.processor);
    view.setSize(1044, 772);
    paintInto(state, view, view.getLocalBounds(), scale);
    // The palette outlives this function, so it goes back to 0 for the benchmarks that follow.
    quorvane::applyThemePalette(0);
    // The target is a reported number and nothing here checks the time against it. Scale 2 has
    // four times the pixels but twice the time.
    state.counters["target_ms"] = scale == 1 ? 10.0 : 20.0;
}

// The regions of one tick, painted as the tick asks for them, at scale 1 or 2.
void paintTickRegions(benchmark::State& state)
{
    const bool edit = state.range(0) != 0;
    const int scale = (int)state.range(1);
    quorvane::applyThemePalette(0);
    // Kept between calls, because the library may call this function several times and the edit
    // rig has to process 330 s of sound. The reference below makes the new rig land in the static
    // pointer.
    static std::unique_ptr<Rig> liveRig, editRig;
    auto& rig = edit ? editRig : liveRig;
    if (rig == nullptr)
        rig = std::make_unique<Rig>(edit ? 330.0 : 3.0, edit ? 1000 : 0);
    quorvane::VocalView view(rig->processor);
    view.setSize(1044, 772);
    juce::Image image(juce::Image::ARGB, 1044 * scale, 772 * scale, true);
    const juce::Rectangle<int> regions[3] = {view.pitchArea, view.stageTypeAreas[0],
                                             view.detectButton.getUnion(view.tuneButton)};
    // One iteration is all three regions, each with its own context and clip, so the time is that
    // of a whole tick.
    for (auto _ : state)
        for (const auto& r : regions)
        {
            juce::Graphics g(image);
            g.addTransform(juce::AffineTransform::scale((float)scale));
            g.reduceClipRegion(r);
            view.paintEntireComponent(g, false);
        }
    state.counters["curvePoints"] = (double)rig->processor.getPitchCurve()->size();
    state.counters["notes"] = (double)rig->processor.getVoxNotes().size();
    // A 33-ms tick with a third to spare.
    state.counters["target_ms"] = 22.0;
}

void rebuildPresetList(benchmark::State& state)
{
    // Has to run before presetsFolder and the processor, so that the files go to the temporary
    // home.
    ensureBenchHome();
    // The files are written on the first call and reused when the library calls again.
    static bool made = false;
    if (!made)
    {
        made = true;
        const auto folder = quorvane::presetsFolder();
        folder.createDirectory();
        static const char* const categories[] = {"VOX POP MAIN", "VOX POP ADLIBS", "VOX RAP MAIN",
                                                 "VOX RNB LEADS", "VOX TRAP ADS"};
        for (int i = 0; i < 500; ++i)
        {
            quorvane::PresetData p;
            p.name = "Vocal " + juce::String(i);
            p.fxMode = 7;
            p.moves = "0 2 4";
            p.vox = "tune=1;speed=10;key=-1";
            // The index modulo 5 spreads the 500 files evenly, 100 to a category.
            folder.getChildFile(p.name + quorvane::presetFileExtension)
                .replaceWithText(quorvane::presetFileText(p, categories[i % 5], false));
        }
    }
    quorvane::QuorvaneProcessor processor;
    quorvane::VocalView view(processor);
    view.setSize(1044, 772);
    for (auto _ : state)
        view.rebuildPresetList();
    state.counters["presets"] = (double)view.getVocalPresets().size();
}

} // namespace

BENCHMARK(paintWholeView)
    ->ArgsProduct({{1, 2}, {quorvane::themeArcade, quorvane::themeVector}})
    ->ArgNames({"scale", "theme"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(paintTickRegions)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"edit", "scale"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildPresetList)->Unit(benchmark::kMillisecond);

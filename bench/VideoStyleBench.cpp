#include "processor/QuorvaneProcessor.h"
#include "services/SettingsStore.h"
#include "tests/plugin/viz/StyleFixtures.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/FrameRenderer.h"
#include "viz/ui/VideoPanel.h"
#include "viz/ui/VideoStyles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{

constexpr double rate = 48000.0;
constexpr int exportSeconds = 30;
constexpr int previewSeconds = 6;

const quorvane::test::Groove& groove()
{
    static const auto sound = quorvane::test::makeGroove(exportSeconds, rate);
    return sound;
}

const quorvane::viz::Captions benchCaptions{"producer", "late night flip", "the loop that would not quit"};

// The analysis a frame of that width reads: the whole 30 s recording for the export's 1080 pixels (band
// averages measured once, no peak decay), the newest 6 s for a preview (starting 10 s in, decaying peak).
std::unique_ptr<quorvane::viz::AudioAnalysis> analysisFor(int width)
{
    auto analysis = std::make_unique<quorvane::viz::AudioAnalysis>();
    const auto& sound = groove();
    if (width == quorvane::viz::frameWidth)
    {
        analysis->update(sound.left.data(), sound.right.data(), (int)sound.left.size(), rate, 120.0, 0.0, 0.0,
                         true, false);
    }
    else
    {
        const auto first = (size_t)(10.0 * rate);
        analysis->update(sound.left.data() + first, sound.right.data() + first, (int)(previewSeconds * rate),
                         rate, 120.0, 10.0, 0.0, true, true);
    }
    return analysis;
}

// One frame of a style at a width: at 1080 pixels drawn as the export draws it (straight into its canvas,
// with the progress bar), narrower as the preview draws it (through a graphics context, scaled, no bar).
// Steady: frames follow each other 1/30 s apart. After a reset: every frame is the first one of a fresh
// renderer history on a fresh analysis, as the export starts and as the preview restarts on a style change
// (the waterfall measures its reference level then).
void styleFrame(benchmark::State& state)
{
    const int style = (int)state.range(0);
    const int width = (int)state.range(1);
    const bool afterReset = state.range(2) != 0;
    const bool exportPath = width == quorvane::viz::frameWidth;
    const int height = juce::roundToInt(width * 1920.0 / 1080.0);
    const float scale = (float)width / 1080.0f;

    auto analysis = analysisFor(width);
    const double start = analysis->startTime, span = analysis->duration - 0.5;
    quorvane::viz::FrameRenderer renderer({}, "maker.example");
    renderer.style = style;
    renderer.setCaptions(benchCaptions);
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

    auto draw = [&](double t)
    {
        if (exportPath)
        {
            renderer.renderInto(image, *analysis, t, (float)((t - start) / span));
        }
        else
        {
            juce::Graphics g(image);
            renderer.render(g, *analysis, t, scale, -1.0f);
        }
    };
    draw(start); // the overlay and the shared layers are built once for a renderer
    int frame = 1;
    for (auto _ : state)
    {
        const double t = start + std::fmod(frame / 30.0, span);
        if (afterReset)
        {
            state.PauseTiming();
            analysis = analysisFor(width);
            renderer.resetState();
            state.ResumeTiming();
        }
        draw(t);
        ++frame;
        benchmark::DoNotOptimize(image.getPixelData());
    }
    state.SetLabel(quorvane::viz::styles()[(size_t)style].id);
}

void styleArguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"style", "width", "reset"});
    for (int style = 0; style < 8; ++style)
        for (int width : {1080, 878, 439})
            for (int reset : {0, 1})
                b->Args({style, width, reset});
}

BENCHMARK(styleFrame)->Apply(styleArguments)->Unit(benchmark::kMillisecond);

// A prepared processor playing the groove, its capture ring read by a real video panel of the editor's
// size (a 439-pixel preview at scale 1).
struct PreviewRig
{
    explicit PreviewRig(int style)
    {
        // The panel reads and writes settings: keep them out of the real home.
        static const juce::TemporaryFile home;
        home.getFile().createDirectory();
        setenv("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        setenv("XDG_CONFIG_HOME", home.getFile().getChildFile(".config").getFullPathName().toRawUTF8(), 1);

        quorvane::settings::set("vid_style", quorvane::viz::styles()[(size_t)style].id);

        processor.setRateAndBufferSizeDetails(rate, blockSize);
        processor.prepareToPlay(rate, blockSize);
        panel = std::make_unique<quorvane::VideoPanel>(processor, [] {});
        panel->setSize(1080, 860);
        feed((int)(7.0 * rate) / blockSize);
    }

    void feed(int blocks)
    {
        const auto& sound = groove();
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto k = (size_t)((position + i) % (long long)sound.left.size());
                block.setSample(0, i, sound.left[k]);
                block.setSample(1, i, sound.right[k]);
            }
            position += blockSize;
            processor.processBlock(block, midi);
        }
    }

    static constexpr int blockSize = 512;
    quorvane::QuorvaneProcessor processor;
    std::unique_ptr<quorvane::VideoPanel> panel;
    juce::AudioBuffer<float> block{2, blockSize};
    long long position = 0;
};

// One preview tick of the panel's 33 ms timer: the newest 6 s copied from the ring and analysed, and a
// 439-pixel frame drawn. About 33 ms of audio arrives between ticks, as it would while the host plays.
void previewTick(benchmark::State& state)
{
    PreviewRig rig((int)state.range(0));
    if (rig.panel->styleIndex != (int)state.range(0))
        state.SkipWithError("the panel did not take the stored style");
    rig.panel->updatePreview();
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.feed(3);
        state.ResumeTiming();
        rig.panel->updatePreview();
        benchmark::DoNotOptimize(rig.panel->previewImage.getPixelData());
    }
    if (rig.panel->previewImage.getWidth() != 439 || rig.panel->stalledTicks != 0)
        state.SkipWithError("the preview did not draw a fresh 439-pixel frame");
    state.SetLabel(quorvane::viz::styles()[(size_t)state.range(0)].id);
}

BENCHMARK(previewTick)->ArgName("style")->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

} // namespace

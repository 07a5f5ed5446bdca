/*
 * Times the stages of a video export separately and together: analysing the sound, drawing a
 * frame, writing a frame, finishing the file, and the whole job. They share one generated 30 s
 * recording, which is built on first use and then reused. The video runs at 30 frames per second,
 * so the recording makes 900 frames of 1600 samples each. Where setup inside the loop must not
 * count, the benchmark measures the time itself and reports it with SetIterationTime.
 */
#include "platform/video/VideoWriter.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/FrameRenderer.h"
#include "viz/ui/VideoPanelJob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{

constexpr double fixtureRate = 48000.0;
constexpr int fixtureSeconds = 30;
constexpr int fixtureFrames = fixtureSeconds * 30;

// 30 s of a beat at 120 BPM: a decaying low thump on every beat, a hat on the off-beats, a chord under it.
const std::vector<float>& fixture()
{
    // Built once by the first caller and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<float> sound = []
    {
        const int n = (int)fixtureRate * fixtureSeconds;
        std::vector<float> x((size_t)n);
        // The fixed seed makes the noise, and with it the work of the encoder, the same on each
        // run.
        juce::Random random(21);
        // Half a second, 24000 samples, is one beat at 120 BPM.
        const int beat = (int)(fixtureRate / 2.0);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / fixtureRate;
            const int inBeat = i % beat;
            const double kick =
                std::exp(-inBeat / 3000.0) * std::sin(2.0 * juce::MathConstants<double>::pi * 55.0 * t);
            // Shifting by half a beat puts the start of the hat at sample 12000 of each beat:
            // (12000 + 12000) % 24000 = 0.
            const int offBeat = (i + beat / 2) % beat;
            // After 2000 samples the envelope is down to about 0.001, so the cut-off is hardly a
            // step. The random generator advances only while a hat sounds.
            const double hat = offBeat < 2000 ? (random.nextFloat() - 0.5) * std::exp(-offBeat / 300.0) : 0.0;
            const double chord = 0.1 * (std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t) +
                                        std::sin(2.0 * juce::MathConstants<double>::pi * 277.2 * t) +
                                        std::sin(2.0 * juce::MathConstants<double>::pi * 329.6 * t));
            x[(size_t)i] = (float)(0.6 * kick + 0.4 * hat + chord);
        }
        return x;
    }();
    return sound;
}

juce::File benchFolder()
{
    auto folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("quorvane-video-bench");
    folder.createDirectory();
    return folder;
}

const quorvane::viz::Captions benchCaptions{"producer", "late night flip", "the loop that would not quit"};

// A whole 30 s export on the job's thread with the real writer, per style row: frames per second and
// the real-time factor (1 = as fast as the video plays).
void exportWholeVideo(benchmark::State& state)
{
    const int style = (int)state.range(0);
    const auto file = benchFolder().getChildFile("export.mp4");
    double seconds = 0.0;
    for (auto _ : state)
    {
        file.deleteFile();
        quorvane::VideoPanel::Job job(file, fixture(), fixture(), fixtureRate, 120.0, 0.0, style,
                                      benchCaptions, "maker.example");
        // The clock starts after the job is built, which leaves out its construction and the first
        // call of fixture.
        const auto start = std::chrono::steady_clock::now();
        job.startThread();
        // A timeout of -1 waits without limit, so ok and error are read after the thread has
        // ended.
        job.waitForThreadToExit(-1);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        seconds += took.count();
        state.SetIterationTime(took.count());
        if (!job.ok.load())
            state.SkipWithError(job.error.toRawUTF8());
    }
    file.deleteFile();
    // An export that takes 10 s gives 900 / 10 = 90 frames per second and a real-time factor of 3.
    const double fps = (double)state.iterations() * fixtureFrames / seconds;
    state.counters["fps"] = fps;
    state.counters["rtf"] = fps / 30.0;
}

BENCHMARK(exportWholeVideo)
    ->ArgName("style")
    ->DenseRange(0, 7)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// One frame drawn by the renderer at scale 1 into the canvas, as the job draws it.
void renderFrame(benchmark::State& state)
{
    quorvane::viz::AudioAnalysis analysis;
    const auto& sound = fixture();
    // The analysis is made once before the loop, so the timing covers drawing alone.
    analysis.update(sound.data(), sound.data(), (int)sound.size(), fixtureRate, 120.0, 0.0, 0.0, true, false);
    quorvane::viz::FrameRenderer renderer({}, "maker.example");
    renderer.style = (int)state.range(0);
    renderer.setCaptions(benchCaptions);
    juce::Image canvas(juce::Image::ARGB, 1080, 1920, false, juce::SoftwareImageType());
    int frame = 0;
    for (auto _ : state)
    {
        // Time and progress wrap together after 900 frames: frame 450 is drawn at 15 s with
        // progress 0.5, frame 900 at 0 again.
        renderer.renderInto(canvas, analysis, (frame % fixtureFrames) / 30.0,
                            (float)(frame % fixtureFrames) / fixtureFrames);
        ++frame;
        benchmark::DoNotOptimize(canvas.getPixelData());
    }
}

BENCHMARK(renderFrame)->ArgName("style")->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// One frame with its 1600 samples handed to the writer (the encoders run on their own threads too).
void writeFrame(benchmark::State& state)
{
    const auto file = benchFolder().getChildFile("write.mp4");
    file.deleteFile();
    juce::String error;
    auto writer = quorvane::viz::createWriter(file, error);
    if (writer == nullptr)
    {
        state.SkipWithError(error.toRawUTF8());
        return;
    }
    quorvane::viz::AudioAnalysis analysis;
    const auto& sound = fixture();
    analysis.update(sound.data(), sound.data(), (int)sound.size(), fixtureRate, 120.0, 0.0, 0.0, false,
                    false);
    quorvane::viz::FrameRenderer renderer;
    renderer.setCaptions(benchCaptions);
    // Thirty different frames are drawn in advance, so drawing is not timed and the encoder still
    // sees a moving picture. At 1080 x 1920 and four bytes a pixel they take about 250 MB.
    std::vector<juce::Image> frames;
    for (int i = 0; i < 30; ++i)
    {
        frames.emplace_back(juce::Image::ARGB, 1080, 1920, false, juce::SoftwareImageType());
        juce::Graphics g(frames.back());
        renderer.render(g, analysis, i / 30.0, 1.0f, i / 30.0f);
    }
    int frame = 0;
    for (auto _ : state)
    {
        // The last offset is 899 * 1600, and its block ends exactly at sample 1440000, the end of
        // the recording.
        const auto offset = (size_t)(frame % fixtureFrames) * 1600;
        // Audio goes in before its frame. If addAudio fails, the || skips addFrame and the error
        // is reported.
        if (!writer->addAudio(sound.data() + offset, sound.data() + offset, 1600) ||
            !writer->addFrame(frames[(size_t)(frame % 30)]))
            state.SkipWithError(writer->getError().toRawUTF8());
        ++frame;
    }
    writer->abort();
}

BENCHMARK(writeFrame)->Unit(benchmark::kMillisecond);

// finish of a 30 s video: the encoders' queued frames drained and the file closed.
void finishVideo(benchmark::State& state)
{
    const auto file = benchFolder().getChildFile("finish.mp4");
    // One cleared image serves for all 900 frames, so no drawing is needed to fill the video.
    const juce::Image frame(juce::Image::ARGB, 1080, 1920, true, juce::SoftwareImageType());
    const auto& sound = fixture();
    for (auto _ : state)
    {
        file.deleteFile();
        juce::String error;
        auto writer = quorvane::viz::createWriter(file, error);
        if (writer == nullptr)
        {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
        // Feeding the whole video is part of each pass but not of its time, because the clock
        // starts just before finish.
        for (int j = 0; j < fixtureFrames; ++j)
        {
            writer->addAudio(sound.data() + (size_t)j * 1600, nullptr, 1600);
            writer->addFrame(frame);
        }
        const auto start = std::chrono::steady_clock::now();
        const bool finished = writer->finish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!finished)
            state.SkipWithError(writer->getError().toRawUTF8());
    }
    file.deleteFile();
}

// Three passes are fixed because each one has to write 900 frames before the short part that is
// measured.
BENCHMARK(finishVideo)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The job's one analysis of a 30 s recording, band averages included.
void analyseRecording(benchmark::State& state)
{
    const auto& sound = fixture();
    for (auto _ : state)
    {
        // A new object on each pass keeps results of the previous analysis from shortening the
        // next. Its construction is timed too.
        quorvane::viz::AudioAnalysis analysis;
        analysis.update(sound.data(), sound.data(), (int)sound.size(), fixtureRate, 120.0, 0.0, 0.0, true,
                        false);
        benchmark::DoNotOptimize(analysis.avgLow);
    }
}

BENCHMARK(analyseRecording)->Unit(benchmark::kMillisecond);

} // namespace

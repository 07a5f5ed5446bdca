#include "VideoPanelJob.h"

#include "visuals/ThemeFonts.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/FrameRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quorvane
{

namespace
{
const char* const cancelledText = "Cancelled.";

// Draws the frames of a video in order on a thread of its own, one frame ahead of the writer, into two
// canvases taken in turn: while the writer encodes frame j the next one is drawn. The renderer and the
// analysis are used by the drawing thread only while it runs. Frame j's canvas stays untouched from
// `next (j)` until the following call of `next`.
class FramesAhead
{
public:
    FramesAhead(viz::FrameRenderer& r, viz::AudioAnalysis& a, int frameCount)
        : renderer(r), analysis(a), frames(frameCount)
    {
        for (auto& canvas : canvases)
            canvas = juce::Image(juce::Image::ARGB, viz::frameWidth, viz::frameHeight, false,
                                 juce::SoftwareImageType());
        if (frames > 0)
            drawer = std::thread([this] { drawAll(); });
    }

    ~FramesAhead()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        changed.notify_all();
        if (drawer.joinable())
            drawer.join();
    }

    // The writer's thread: frame j, once drawn; the writer is done with every earlier frame.
    const juce::Image& next(int j)
    {
        std::unique_lock<std::mutex> guard(lock);
        released = j - 1;
        changed.notify_all();
        changed.wait(guard, [&] { return drawn >= j; });
        return canvases[j % 2];
    }

private:
    void drawAll()
    {
        for (int k = 0; k < frames; ++k)
        {
            {
                // Canvas k % 2 last held frame k - 2: wait until the writer has taken frame k - 1.
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stopping || released >= k - 2; });
                if (stopping)
                    return;
            }
            renderer.renderInto(canvases[k % 2], analysis, k / 30.0, (float)k / (float)frames);
            {
                const std::lock_guard<std::mutex> guard(lock);
                drawn = k;
            }
            changed.notify_all();
        }
    }

    viz::FrameRenderer& renderer;
    viz::AudioAnalysis& analysis;
    const int frames;
    juce::Image canvases[2];
    std::mutex lock;
    std::condition_variable changed;
    int drawn = -1, released = -1;
    bool stopping = false;
    std::thread drawer;
};
} // namespace

VideoPanel::Job::Job(juce::File file, std::vector<float> l, std::vector<float> r, double rate, double tempo,
                     double origin, int styleRow, viz::Captions texts, juce::String website,
                     WriterFactory factory)
    : juce::Thread("QUORVANE video"), outputFile(std::move(file)), left(std::move(l)), right(std::move(r)),
      sampleRate(rate), bpm(tempo), beatOrigin(origin), style(styleRow), captions(std::move(texts)),
      makerWebsite(std::move(website)), makeWriter(std::move(factory))
{
    JUCE_ASSERT_MESSAGE_THREAD
    // JUCE makes its font and text-layout caches on first use without a safe publication: make sure they
    // exist before the thread starts drawing text.
    {
        juce::Image probe(juce::Image::ARGB, 4, 4, true, juce::SoftwareImageType());
        juce::Graphics g(probe);
        g.setFont(juce::Font(10.0f));
        g.drawSingleLineText("0", 0, 3);
    }
    dotGothicFace = newDotGothicTypeface();
    chakraPetchFace = newChakraPetchTypeface();
    analysis = std::make_unique<viz::AudioAnalysis>();
}

VideoPanel::Job::~Job()
{
    JUCE_ASSERT_MESSAGE_THREAD
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}

VideoPanel::Job::WriterFactory VideoPanel::Job::defaultWriterFactory()
{
    return [](const juce::File& file, juce::String& errorText) { return viz::createWriter(file, errorText); };
}

void VideoPanel::Job::makeOutputSound(std::vector<float>& outLeft, std::vector<float>& outRight) const
{
    const auto ratio = sampleRate / (double)outputRate;
    const auto total = (long long)std::floor((double)left.size() / ratio);
    const auto m = (int)std::max(0LL, total - 4);
    outLeft.assign((size_t)m, 0.0f);
    outRight.assign((size_t)m, 0.0f);
    if (m == 0)
        return;

    const auto& rightIn = right.size() >= left.size() ? right : left;
    juce::LagrangeInterpolator interpolator;
    interpolator.reset();
    interpolator.process(ratio, left.data(), outLeft.data(), m, (int)left.size(), 0);
    interpolator.reset();
    interpolator.process(ratio, rightIn.data(), outRight.data(), m, (int)left.size(), 0);

    for (int k = 0; k < m; ++k)
    {
        float g = k < fadeInSamples ? (float)k / (float)fadeInSamples : 1.0f;
        if (k > m - fadeOutSamples)
            g = std::min(g, (float)(m - k) / (float)fadeOutSamples);
        outLeft[(size_t)k] *= g;
        outRight[(size_t)k] *= g;
    }
}

void VideoPanel::Job::run()
{
    analysis->update(left.data(), right.size() >= left.size() ? right.data() : nullptr, (int)left.size(),
                     sampleRate, bpm, 0.0, beatOrigin, true, false);

    std::vector<float> outLeft, outRight;
    makeOutputSound(outLeft, outRight);

    juce::String writerError;
    auto writer = makeWriter(outputFile, writerError);
    if (writer == nullptr)
    {
        error = writerError;
        done.store(true);
        return;
    }

    viz::FrameRenderer renderer({dotGothicFace, chakraPetchFace}, makerWebsite);
    renderer.style = style < 0 ? 0 : std::min(style, (int)viz::styles().size() - 1);
    renderer.resetState();
    renderer.overlayDirty = true;
    renderer.setCaptions(captions);

    const int frames = (int)outLeft.size() / samplesPerFrame;
    bool cancelled = false, failed = false;
    {
        FramesAhead ahead(renderer, *analysis, frames);
        for (int j = 0; j < frames; ++j)
        {
            if (threadShouldExit())
            {
                cancelled = true;
                break;
            }
            const auto& canvas = ahead.next(j);
            const auto offset = (size_t)j * samplesPerFrame;
            if (!writer->addAudio(outLeft.data() + offset, outRight.data() + offset, samplesPerFrame) ||
                !writer->addFrame(canvas))
            {
                failed = true;
                break;
            }
            progress.store((float)(j + 1) / (float)frames);
        }
    }

    bool finished = false;
    if (cancelled || failed)
    {
        if (failed)
            error = writer->getError();
        writer->abort();
    }
    else
    {
        finished = writer->finish();
        if (!finished)
            error = writer->getError();
    }
    writer.reset();

    // An exit request seen before the end, even after the file was finished, is a cancel: a cancelled
    // video never stays on disk. Only a file that this job's finish made is removed.
    if (cancelled || threadShouldExit())
    {
        if (finished)
            outputFile.deleteFile();
        finished = false;
        error = cancelledText;
    }
    ok.store(finished);
    done.store(true);
}

} // namespace quorvane

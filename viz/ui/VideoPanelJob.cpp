#include "VideoPanelJob.h"

#include "visuals/ThemeFonts.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/FrameRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
const char* const cancelledText = "Cancelled.";
}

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

    juce::Image canvas(juce::Image::ARGB, viz::frameWidth, viz::frameHeight, false,
                       juce::SoftwareImageType());
    const int frames = (int)outLeft.size() / samplesPerFrame;
    bool cancelled = false, failed = false;
    for (int j = 0; j < frames; ++j)
    {
        if (threadShouldExit())
        {
            cancelled = true;
            break;
        }
        renderer.renderInto(canvas, *analysis, j / 30.0, (float)j / (float)frames);
        const auto offset = (size_t)j * samplesPerFrame;
        if (!writer->addAudio(outLeft.data() + offset, outRight.data() + offset, samplesPerFrame) ||
            !writer->addFrame(canvas))
        {
            failed = true;
            break;
        }
        progress.store((float)(j + 1) / (float)frames);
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

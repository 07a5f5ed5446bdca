#include "Mp4ReadBack.h"
#include "StyleFixtures.h"
#include "VideoFixtures.h"
#include "platform/video/VideoWriter.h"
#include "services/InstallationConfig.h"
#include "services/SettingsStore.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/SanitizedBuild.h"
#include "viz/ui/VideoPanel.h"
#include "viz/ui/VideoPanelJob.h"
#include "viz/ui/VideoStyles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace quorvane
{
namespace
{

// Copies of the frames a job hands to its writer, at chosen indices. Written by the job thread, read by
// the test once the job is done.
struct KeptFrames
{
    std::set<int> wanted;
    std::map<int, juce::Image> frames;
};

// The real writer, keeping copies of the frames it is given.
class KeepingWriter final : public viz::VideoWriter
{
public:
    KeepingWriter(std::unique_ptr<viz::VideoWriter> w, std::shared_ptr<KeptFrames> k)
        : writer(std::move(w)), kept(std::move(k))
    {
    }

    bool addFrame(const juce::Image& image) override
    {
        if (kept->wanted.count(index) != 0)
            kept->frames[index] = image.createCopy();
        ++index;
        return writer->addFrame(image);
    }
    bool addAudio(const float* l, const float* r, int n) override { return writer->addAudio(l, r, n); }
    bool finish() override { return writer->finish(); }
    void abort() override { writer->abort(); }
    juce::String getError() const override { return writer->getError(); }

private:
    std::unique_ptr<viz::VideoWriter> writer;
    std::shared_ptr<KeptFrames> kept;
    int index = 0;
};

VideoPanel::Job::WriterFactory keepingFactory(std::shared_ptr<KeptFrames> kept)
{
    return [kept](const juce::File& file, juce::String& error) -> std::unique_ptr<viz::VideoWriter>
    {
        auto writer = viz::createWriter(file, error);
        if (writer == nullptr)
            return nullptr;
        return std::make_unique<KeepingWriter>(std::move(writer), kept);
    };
}

// The progress bar under the square, the one part of an export frame the preview never draws.
const juce::Rectangle<int> progressBar{60, 1304, 960, 6};

struct Difference
{
    int pixels = 0;
    juce::Point<int> first{-1, -1};
    int worst = 0;
};

Difference compareOutsideTheBar(const juce::Image& a, const juce::Image& b)
{
    Difference d;
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
        {
            if (progressBar.contains(x, y))
                continue;
            const auto p = pa.getPixelColour(x, y), q = pb.getPixelColour(x, y);
            if (p == q)
                continue;
            if (d.pixels++ == 0)
                d.first = {x, y};
            d.worst =
                std::max({d.worst, std::abs(p.getRed() - q.getRed()), std::abs(p.getGreen() - q.getGreen()),
                          std::abs(p.getBlue() - q.getBlue()), std::abs(p.getAlpha() - q.getAlpha())});
        }
    return d;
}

// Peak signal-to-noise ratio of a decoded picture against the frame it came from, over the three colour
// channels of every pixel.
double psnr(const juce::Image& decoded, const juce::Image& original)
{
    const juce::Image::BitmapData pa(decoded, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(original, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x)
        {
            const auto p = pa.getPixelColour(x, y), q = pb.getPixelColour(x, y);
            const double dr = p.getRed() - q.getRed(), dg = p.getGreen() - q.getGreen(),
                         db = p.getBlue() - q.getBlue();
            sum += dr * dr + dg * dg + db * db;
        }
    const double mse = sum / (3.0 * pa.width * pa.height);
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class ExportFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::settingsFile().getParentDirectory().deleteRecursively();
        ASSERT_TRUE(config().replaceWithText(R"({"makerWebsite": "maker.example"})"));
        setenv("QUORVANE_INSTALLATION_CONFIG", config().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        unsetenv("QUORVANE_INSTALLATION_CONFIG");
        config().deleteFile();
    }

    static juce::File config() { return test::temporaryHome().getChildFile("installation-export.json"); }

    static bool runToEnd(VideoPanel::Job& job)
    {
        job.startThread();
        return test::pumpMessagesUntil([&] { return job.done.load(); }, 240000);
    }

    test::ProcessorHarness harness;
};

// The export draws what the preview showed: for the same sound, time and scale 1 the job's frame and the
// panel's preview renderer agree in every pixel but the progress bar, and the encoded picture stays close
// to the frame it was made from.
TEST_F(ExportFramesTest, EveryStyleExportsWhatThePreviewShows)
{
    // The frames agree or not whatever the length: the sanitizer builds draw half as many.
    const double seconds = test::sanitizedBuild ? 1.25 : 2.5;
    const auto groove = test::makeGroove(seconds);
    const double beatOrigin = -0.12;
    const int frames = (int)((seconds * 48000.0 - 4.0) / 1600.0); // 74 at 2.5 s
    const std::vector<int> checked{0, 3, frames / 2, frames - 1};

    for (int style = 0; style < (int)viz::styles().size(); ++style)
    {
        const auto& row = viz::styles()[(size_t)style];
        SCOPED_TRACE(row.id);
        settings::set("vid_style", row.id);
        VideoPanel panel(*harness.processor, [] {});
        panel.setSize(1080, 860);
        ASSERT_EQ(panel.styleIndex, style);
        panel.handleField.setText(" @@night.owl ", true);
        panel.titleField.setText("late flip", true);
        panel.captionField.setText("the loop that would not quit", true);
        test::pumpMessagesFor(60);
        const auto captions = panel.collectCaptions();
        ASSERT_EQ(panel.previewRenderer.captions.caption, captions.caption);

        const auto file = test::freshVideoFolder("export-preview").getChildFile("video.mp4");
        auto kept = std::make_shared<KeptFrames>();
        kept->wanted.insert(checked.begin(), checked.end());
        VideoPanel::Job job(file, groove.left, groove.right, 48000.0, 120.0, beatOrigin, style, captions,
                            services::InstallationConfig::load().makerWebsite(), keepingFactory(kept));
        ASSERT_TRUE(runToEnd(job));
        ASSERT_TRUE(job.ok.load()) << job.error;
        ASSERT_EQ(kept->frames.size(), checked.size());

        // The preview's renderer draws the same stretch from its start, frame after frame, as a preview
        // of that recording would (the analyzer and VU meters carry state from frame to frame).
        viz::AudioAnalysis analysis;
        analysis.update(groove.left.data(), groove.right.data(), (int)groove.left.size(), 48000.0, 120.0, 0.0,
                        beatOrigin, true, false);
        auto& preview = panel.previewRenderer;
        preview.resetState();
        juce::Image image(juce::Image::ARGB, viz::frameWidth, viz::frameHeight, false,
                          juce::SoftwareImageType());
        for (int j = 0; j <= checked.back(); ++j)
        {
            {
                juce::Graphics g(image);
                preview.render(g, analysis, j / 30.0, 1.0f, -1.0f);
            }
            if (kept->wanted.count(j) == 0)
                continue;
            const auto d = compareOutsideTheBar(kept->frames[j], image);
            EXPECT_EQ(d.pixels, 0) << "frame " << j << ": first at " << d.first.toString() << ", by up to "
                                   << d.worst;
        }

        const auto mp4 = test::readMp4(file, checked);
        ASSERT_EQ((int)mp4.video.frameTimes.size(), frames);
        for (int j : checked)
        {
            ASSERT_EQ(mp4.video.pictures.count(j), 1u) << j;
            EXPECT_GE(psnr(mp4.video.pictures.at(j), kept->frames[j]), 30.0) << "frame " << j;
        }
    }
}

// A 15 s recording makes 449 frames whatever the rate it was recorded at, counted in the written file
// (the sanitizer builds count the 59 of a 2 s recording).
TEST_F(ExportFramesTest, FifteenSecondsMake449FramesAtEitherRate)
{
    const double seconds = test::recordingSeconds(15.0);
    const auto frames = (size_t)((seconds * 48000.0 - 4.0) / 1600.0);
    struct Case
    {
        double rate;
        int style;
    };
    for (const auto& c : {Case{44100.0, 2}, Case{48000.0, 4}})
    {
        SCOPED_TRACE(c.rate);
        const auto groove = test::makeGroove(seconds, c.rate);
        ASSERT_EQ(groove.left.size(), (size_t)(seconds * c.rate));
        const auto file = test::freshVideoFolder("fifteen").getChildFile("video.mp4");
        VideoPanel::Job job(file, groove.left, groove.right, c.rate, 120.0, 0.0, c.style, {},
                            "maker.example");
        ASSERT_TRUE(runToEnd(job));
        ASSERT_TRUE(job.ok.load()) << job.error;

        const auto mp4 = test::readMp4(file);
        EXPECT_EQ(mp4.video.decodeErrors, 0);
        ASSERT_EQ(mp4.video.frameTimes.size(), frames);
        for (size_t k = 0; k < mp4.video.frameTimes.size(); ++k)
            ASSERT_NEAR(mp4.video.frameTimes[k], (double)k / 30.0, 0.001) << k;
        EXPECT_NEAR(mp4.video.streamSeconds, (double)frames / 30.0, 0.001);
    }
}

} // namespace
} // namespace quorvane

#include "RecordingWriter.h"
#include "VideoFixtures.h"
#include "support/MessagePump.h"
#include "visuals/ThemeFonts.h"
#include "viz/ui/VideoPanelJob.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

// The job draws its overlay texts while the editor draws text in the same typefaces. JUCE loads glyphs
// into a typeface lazily and without a lock, so the job must draw with typefaces of its own. Run under
// ThreadSanitizer (tools/run-sanitizer-tests.sh thread video).
TEST(VideoJobFonts, JobRendersWhileTheMessageThreadDrawsText)
{
    const auto folder = test::freshVideoFolder("fonts");
    juce::Image editorImage(juce::Image::ARGB, 800, 200, true);
    const juce::String texts[] = {"QUORVANE · VECTOR", "120 BPM", "@SOMEONE",
                                  "FLIPPED WITH QUORVANE · FREE PLUGIN",
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 @#!?"};
    for (int round = 0; round < 3; ++round)
    {
        auto record = std::make_shared<test::WriterRecord>();
        std::vector<float> sound((size_t)(3 * 1600 + 4), 0.2f);
        VideoPanel::Job job(folder.getChildFile("v" + juce::String(round) + ".mp4"), sound, sound, 48000.0,
                            120.0, 0.0, round,
                            viz::Captions{"someone", "a title for the video", "every glyph of the caption"},
                            "maker.example", test::recordingFactory(record));
        job.startThread();
        int drawn = 0;
        float drawnWidth = 0.0f;
        while (!job.done.load())
        {
            juce::Graphics g(editorImage);
            for (const auto& text : texts)
            {
                // Measuring and outlining reach the typeface itself, past the renderer's glyph cache.
                for (const auto& font : {dotGothicFont(28.0f, 4.0f), chakraPetchFont(86.0f, 0.0f)})
                {
                    juce::GlyphArrangement glyphs;
                    glyphs.addLineOfText(font, text + text.toLowerCase(), 0.0f, 50.0f);
                    juce::Path path;
                    glyphs.createPath(path);
                    drawnWidth += font.getStringWidthFloat(text.toLowerCase()) + path.getBounds().getWidth();
                }
                g.setFont(dotGothicFont(20.0f + (float)(drawn % 24), 0.0f));
                g.drawSingleLineText(text, 10, 50);
                g.setFont(chakraPetchFont(30.0f, 0.0f));
                g.drawSingleLineText(text.toLowerCase(), 10, 120);
            }
            ++drawn;
            test::pumpMessagesFor(0);
        }
        EXPECT_TRUE(job.ok.load()) << job.error;
        EXPECT_GT(drawn, 0);
        EXPECT_GT(drawnWidth, 0.0f);
    }
}

} // namespace
} // namespace quorvane

/*
 * Takes the video panel through layout, stored settings, captions, recording, export, cancel and
 * sharing on a real processor. The fixture owns that processor and a fresh folder, keeps a copy of
 * the sound the processor returned, and makes panels that save into the folder. Tests move time by
 * hand: renderBlock feeds the capture ring and timerCallback lets the panel look at it. The state
 * goes from Idle to Armed, which covers both waiting and recording, then to Encoding while a job
 * runs, and back to Idle. Settings outlive a panel, so a second one shows what the first stored.
 */
#include "viz/ui/VideoPanel.h"
#include "VideoFixtures.h"
#include "platform/DesktopOpener.h"
#include "services/SettingsStore.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "viz/ui/VideoPanelJob.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

// Reads the bytes as UTF-8. The plain const char* constructor of juce::String is meant for ASCII,
// and some expected texts hold dots, dashes or an emoji written as byte escapes.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// A click as the user makes it: the button's click arrives through the message loop.
void press(juce::Button& button)
{
    button.triggerClick();
    test::pumpMessagesFor(20);
}

// A panel refers to the harness's processor and its callbacks capture the fixture, so it must not
// outlive the test that made it. The tests hold it in a local unique_ptr, which is destroyed
// before the fixture.
class VideoPanelTest : public ::testing::Test
{
protected:
    // Removes the stored settings, so a test starts from the defaults and not from a style or text
    // saved by an earlier one.
    void SetUp() override { settings::settingsFile().getParentDirectory().deleteRecursively(); }

    std::unique_ptr<VideoPanel> makePanel()
    {
        auto panel = std::make_unique<VideoPanel>(*harness.processor, [this] { ++closes; });
        panel->setSize(1080, 860);
        // Redirects the videos into the test's own folder, where leftovers can be counted.
        panel->videoFolderProvider = [this] { return folder; };
        return panel;
    }

    // One block of a 220 Hz tone through the processor; what it returned is appended to `output`.
    void renderBlock(int size = 480, float level = 0.3f)
    {
        juce::AudioBuffer<float> block(2, size);
        for (int i = 0; i < size; ++i)
        {
            // phase runs on from block to block, so the tone has no jump at a block's edge. Silent
            // blocks advance it too.
            const auto v = level * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                   (double)phase++ / 48000.0);
            block.setSample(0, i, v);
            // Half the level on the right, so that swapped channels would show in a comparison.
            block.setSample(1, i, 0.5f * v);
        }
        // Processing is done in place: from here on the block holds the output, which is also what
        // the capture ring records.
        harness.process(block);
        for (int i = 0; i < size; ++i)
        {
            outLeft.push_back(block.getSample(0, i));
            outRight.push_back(block.getSample(1, i));
        }
    }

    test::ProcessorHarness harness;
    juce::File folder = test::freshVideoFolder("panel");
    std::vector<float> outLeft, outRight;
    long long phase = 0;
    int closes = 0;
};

// The column starts at 529 and is 511 wide, so it ends at 1040. Two halves with a gap of 10 get
// (511 - 10) / 2 = 250 each, and the second starts at 529 + 250 + 10 = 789. Four share slots get
// (511 - 30) / 4 = 120, and the last button takes the pixel left over: 919 + 121 = 1040.
TEST_F(VideoPanelTest, LayoutOfTheEditorsCanvas)
{
    auto panel = makePanel();
    const auto l = VideoPanel::layoutFor(1080, 860);
    EXPECT_EQ(l.previewWidth, 439);
    EXPECT_EQ(l.columnX, 529);
    EXPECT_EQ(l.fullWidth, 511);
    EXPECT_EQ(l.halfWidth, 250);
    EXPECT_EQ(l.shareSlot, 120);
    struct Row
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    };
    const Row rows[] = {
        {&panel->closeButton, {1022, 16, 42, 42}},    {&panel->handleField, {529, 412, 250, 40}},
        {&panel->titleField, {789, 412, 250, 40}},    {&panel->captionField, {529, 486, 511, 40}},
        {&panel->fifteenButton, {529, 556, 120, 36}}, {&panel->thirtyButton, {659, 556, 120, 36}},
        {&panel->makeButton, {529, 616, 511, 54}},    {&panel->instagramButton, {529, 764, 120, 40}},
        {&panel->tiktokButton, {659, 764, 120, 40}},  {&panel->youtubeButton, {789, 764, 120, 40}},
        {&panel->folderButton, {919, 764, 121, 40}}};
    for (const auto& r : rows)
        EXPECT_EQ(r.c->getBounds(), r.bounds) << r.c->getName();
    EXPECT_EQ(panel->tileBounds(0), juce::Rectangle<int>(529, 176, 250, 44));
    // Tile 7 sits in the second column, three rows down: y = 176 + 3 * 52 = 332, where 52 is the
    // tile height of 44 plus a gap of 8.
    EXPECT_EQ(panel->tileBounds(7), juce::Rectangle<int>(789, 332, 250, 44));
    EXPECT_EQ(panel->handleField.getTextToShowWhenEmpty(), "@yourname");
    EXPECT_EQ(panel->titleField.getTextToShowWhenEmpty(), "Optional");
    EXPECT_EQ(panel->captionField.getTextToShowWhenEmpty(), "Leave blank for none");
    EXPECT_FALSE(panel->instagramButton.isVisible());
    EXPECT_GT(harness.processor->getCaptureRing().capacity, 0u) << "the panel sizes the ring";
}

// A stored 30 is taken over, while 45, which has no button, and a missing value both fall back to
// 15.
TEST_F(VideoPanelTest, StoredLengthAndStyle)
{
    struct Case
    {
        const char* stored;
        int length;
    };
    for (const auto& c : {Case{"30", 30}, Case{"45", 15}, Case{nullptr, 15}})
    {
        settings::settingsFile().getParentDirectory().deleteRecursively();
        if (c.stored != nullptr)
            settings::set("vid_len", c.stored);
        auto panel = makePanel();
        EXPECT_EQ(panel->length, c.length) << (c.stored ? c.stored : "none");
        EXPECT_EQ(panel->fifteenButton.getToggleState(), c.length == 15);
        EXPECT_EQ(panel->thirtyButton.getToggleState(), c.length == 30);
    }

    auto panel = makePanel();
    EXPECT_EQ(panel->styleIndex, 0);
    // Calls mouseUp directly with a hand-made event. The panel is both event component and
    // originator, so the position is in the panel's coordinates, the same ones tileBounds uses.
    const auto click = [&](juce::Point<int> at)
    {
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, panel.get(), panel.get(),
                                 juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1,
                                 false);
        panel->mouseUp(e);
    };
    click(panel->tileBounds(1).getCentre());
    EXPECT_EQ(panel->styleIndex, 1);
    // The setting holds the style's name, while the panel and its preview work with the index. A
    // new panel has to turn the name back into the index, as the check for 5 below shows.
    EXPECT_EQ(settings::get("vid_style", "").toString(), "radar");
    EXPECT_EQ(panel->previewRenderer.style, 1);
    click({700, 150}); // above the tiles
    EXPECT_EQ(panel->styleIndex, 1);
    // Set by hand with no job running: the click handler goes by the state alone.
    panel->state = VideoPanel::Encoding;
    click(panel->tileBounds(5).getCentre());
    EXPECT_EQ(panel->styleIndex, 1) << "no style change while encoding";
    panel->state = VideoPanel::Idle;
    click(panel->tileBounds(5).getCentre());
    EXPECT_EQ(makePanel()->styleIndex, 5);

    press(panel->thirtyButton);
    EXPECT_EQ(settings::get("vid_len", "").toString(), "30");
}

TEST_F(VideoPanelTest, CaptionFileNamesAndPages)
{
    struct Caption
    {
        const char* handle;
        const char* website;
        const char* firstLine;
    };
    // Spaces and leading @ signs are stripped from the handle and one @ is put back, so "  @@name
    // " becomes @name. An empty part leaves no trailing spaces: "@" alone counts as no handle. A
    // handle has two spaces before it, with or without a website.
    const Caption captions[] = {
        {"  @@name ", "maker.example",
         "Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a maker.example  @name"},
        {"", "maker.example", "Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a maker.example"},
        {"dj", "", "Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a  @dj"},
        {"@", "", "Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a"}};
    for (const auto& c : captions)
    {
        const auto lines = juce::StringArray::fromLines(VideoPanel::shareCaption(c.handle, c.website));
        ASSERT_EQ(lines.size(), 2) << c.handle;
        EXPECT_EQ(lines[0], utf8(c.firstLine)) << c.handle;
        EXPECT_EQ(lines[1], "#quorvaneplugin #producer #beats");
    }

    const auto when = juce::Time(2026, 2, 1, 21, 7, 45); // 1 March (months count from 0)
    const auto first = VideoPanel::videoFileFor(folder, 1, when);
    EXPECT_EQ(first.getFileName(), "QUORVANE Radar 2026-03-01 21.07.45.mp4");
    // The name counts as taken once the file exists, so this is what makes the second call, with
    // the same style and time, add _2.
    first.create();
    EXPECT_EQ(VideoPanel::videoFileFor(folder, 1, when).getFileName(),
              "QUORVANE Radar 2026-03-01 21.07.45_2.mp4");

    EXPECT_EQ(VideoPanel::sharePage("https://clips.example", "/tiktokstudio/upload"),
              "https://clips.example/tiktokstudio/upload");
    // Without a base address the result is empty, not a bare path, and share then has no page to
    // open.
    EXPECT_EQ(VideoPanel::sharePage("", "/upload"), "");
}

// The whole path through the panel: armed, started by the playing flag, 15 s of the processor's own
// output handed to the job, the video written, then shared.
TEST_F(VideoPanelTest, RecordsTheOutputAndExports)
{
    auto panel = makePanel();
    auto& ring = harness.processor->getCaptureRing();
    // 20 * 480 = 9600 samples, more than the 4800 the recording will reach back. The ring's total
    // and outLeft both count from this first block, so one index serves for both.
    for (int k = 0; k < 20; ++k)
        renderBlock(480, 0.0f); // silence with the transport stopped keeps the panel waiting
    press(panel->makeButton);
    EXPECT_EQ(panel->state, VideoPanel::Armed);
    EXPECT_EQ(panel->makeButton.getButtonText(), "CANCEL");
    EXPECT_EQ(panel->statusText, "Ready: press play in your DAW. Recording starts with your track.");
    EXPECT_FALSE(panel->shareVisible);

    renderBlock(480, 0.0f);
    panel->timerCallback();
    EXPECT_EQ(panel->statusText, "Ready: press play in your DAW. Recording starts with your track.");

    harness.playHead.playing = true;
    renderBlock();
    // 22 blocks make 10560 samples, so the recording starts at 5760, with 4320 samples of silence
    // before the first 480 of the tone. Reaching back keeps the start of the track, which was
    // played before the timer noticed it.
    const auto recordStart = (size_t)ring.total.load() - 4800;
    panel->timerCallback(); // sees the playing flag: starts 0.1 s before the newest sample
    EXPECT_EQ(panel->statusText, utf8("RECORDING 0 / 15 s \xc2\xb7 keep your track playing"));
    while (panel->state == VideoPanel::Armed)
    {
        renderBlock();
        renderBlock();
        renderBlock();
        panel->timerCallback();
        // A round adds 3 * 480 = 1440 samples, so the length goes 4800, 6240 and so on. It comes
        // within 700 of 345600 once, at 346080 or 7.21 s, well away from the moment the shown
        // second changes.
        const auto recorded = (double)(ring.total.load() - (int64_t)recordStart);
        if (panel->state == VideoPanel::Armed && std::abs(recorded - 7.2 * 48000) < 700)
        {
            EXPECT_EQ(panel->statusText, utf8("RECORDING 7 / 15 s \xc2\xb7 keep your track playing"));
        }
    }
    ASSERT_EQ(panel->state, VideoPanel::Encoding);
    ASSERT_NE(panel->job, nullptr);
    // The last round brings the length to 720480, but the job gets exactly 15 * 48000 = 720000
    // samples, counted from the start of the recording.
    ASSERT_EQ(panel->job->left.size(), 720000u);
    for (size_t i = 0; i < 720000; i += 1)
    {
        // Exact equality: the way from the ring to the job must not alter a sample. The job may
        // already be rendering, so this comparison also relies on it leaving its input vectors
        // unchanged.
        ASSERT_EQ(panel->job->left[i], outLeft[recordStart + i]) << i;
        ASSERT_EQ(panel->job->right[i], outRight[recordStart + i]) << i;
    }
    EXPECT_EQ(panel->statusText, "Making your video...");

    // The panel learns of the job's end in timerCallback, so the predicate calls it on each turn
    // until the state is Idle again.
    ASSERT_TRUE(test::pumpMessagesUntil(
        [&]
        {
            panel->timerCallback();
            return panel->state == VideoPanel::Idle;
        },
        120000));
    // The text names the Desktop folder whatever videoFolderProvider returned; the file itself is
    // in the test's folder.
    EXPECT_EQ(panel->statusText, utf8("Saved to Desktop \xe2\x80\xba QUORVANE Videos. Now share it:"));
    EXPECT_TRUE(panel->shareVisible);
    EXPECT_TRUE(panel->instagramButton.isVisible());
    EXPECT_TRUE(panel->lastVideoFile.existsAsFile());
    EXPECT_EQ(panel->lastVideoFile.getParentDirectory(), folder);
    EXPECT_EQ(panel->makeButton.getButtonText(), "MAKE MY VIDEO");

    // Sharing opens the folder (not the file) and no page without a configured address.
    std::vector<juce::StringArray> opened;
    // While the recorder lives, open commands land in this list, so the test can compare them
    // argument by argument. Returning true reports the opening as successful.
    platform::ScopedOpenRecorder recorder(
        [&](const juce::StringArray& command)
        {
            opened.push_back(command);
            return true;
        });
    panel->handleField.setText("  @@name ");
    panel->share("TikTok", VideoPanel::sharePage("", "/tiktokstudio/upload"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], juce::StringArray(juce::String("xdg-open"), folder.getFullPathName()));
    EXPECT_EQ(panel->statusText,
              utf8("Caption copied. Drag the video from the folder into TikTok \xe2\x80\x94 or "
                   "AirDrop it to your phone and post from the app."));
    panel->share("YouTube Shorts", "https://videos.example/upload");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2],
              juce::StringArray(juce::String("xdg-open"), juce::String("https://videos.example/upload")));

    // A missing file does nothing.
    panel->lastVideoFile.deleteFile();
    // A marker: if either call below got as far as setting a status, this text would be replaced.
    panel->setStatus("kept", juce::Colours::red);
    panel->share("Instagram", "https://photos.example/");
    panel->revealVideo();
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(panel->statusText, "kept");
}

TEST_F(VideoPanelTest, CancelWhileEncodingLeavesNoFile)
{
    auto panel = makePanel();
    const auto earlier = folder.getChildFile("earlier.mp4");
    // Just a path to recognise, with no file behind it. A cancelled export must not replace the
    // video that was finished last.
    panel->lastVideoFile = earlier;
    harness.playHead.playing = true;
    panel->armRecording();
    while (panel->state == VideoPanel::Armed)
    {
        // Ten blocks are 4800 samples, so the timer is called once per 0.1 s of sound and the 15 s
        // fill up in about 150 rounds.
        for (int k = 0; k < 10; ++k)
            renderBlock();
        panel->timerCallback();
    }
    ASSERT_EQ(panel->state, VideoPanel::Encoding);
    // Waiting for 0.3 puts the cancel among the frames, when there is a partly written file to
    // remove. The job pointer is valid here because the state is Encoding; after the cancel it is
    // null.
    test::pumpMessagesUntil([&] { return panel->job->progress.load() > 0.3f; }, 60000);
    press(panel->makeButton);
    EXPECT_EQ(panel->state, VideoPanel::Idle);
    EXPECT_EQ(panel->statusText, "Cancelled.");
    EXPECT_EQ(panel->makeButton.getButtonText(), "MAKE MY VIDEO");
    EXPECT_EQ(panel->job, nullptr);
    EXPECT_EQ(panel->lastVideoFile, earlier);
    EXPECT_TRUE(test::folderEntries(folder).isEmpty()) << test::folderEntries(folder).joinIntoString(", ");
}

// Folder names and addresses reach the opener as one argument each, however they are spelled.
TEST_F(VideoPanelTest, RevealAndShareOpenWithoutAShell)
{
    auto panel = makePanel();
    // Quotes, backquotes, a command substitution and a semicolon are characters a shell would act
    // on. Passed as one element of an argument list, the name arrives unchanged.
    const auto odd = folder.getChildFile("my \"videos\" `id` $(touch pwned) ; x");
    ASSERT_TRUE(odd.createDirectory());
    panel->lastVideoFile = odd.getChildFile("QUORVANE Radar.mp4");
    ASSERT_TRUE(panel->lastVideoFile.create());
    std::vector<juce::StringArray> opened;
    platform::ScopedOpenRecorder recorder(
        [&](const juce::StringArray& command)
        {
            opened.push_back(command);
            return true;
        });
    panel->revealVideo();
    const juce::String address = "https://videos.example/upload?q=\"`id`$(touch%20x)";
    panel->share("YouTube Shorts", address);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], juce::StringArray(juce::String("xdg-open"), odd.getFullPathName()));
    EXPECT_EQ(opened[1], juce::StringArray(juce::String("xdg-open"), odd.getFullPathName()));
    // If a shell had expanded the folder name, touch would have created this file in its working
    // directory.
    EXPECT_FALSE(folder.getChildFile("pwned").exists());
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("pwned").exists());
}

TEST_F(VideoPanelTest, CloseSavesTrimmedTexts)
{
    {
        // The inner scope destroys this panel before the settings are read, so what the second
        // panel shows comes from the store.
        auto panel = makePanel();
        panel->handleField.setText("  @dj ");
        panel->titleField.setText(" Night Drive  ");
        panel->captionField.setText("lost");
        press(panel->closeButton);
        // The close button does not destroy the panel; it calls the callback given to the
        // constructor, which counts here.
        EXPECT_EQ(closes, 1);
    }
    EXPECT_EQ(settings::get("vid_handle", "").toString(), "@dj");
    EXPECT_EQ(settings::get("vid_title", "").toString(), "Night Drive");
    auto next = makePanel();
    EXPECT_EQ(next->handleField.getText(), "@dj");
    EXPECT_EQ(next->titleField.getText(), "Night Drive");
    // The caption is not stored, so a new panel starts with it empty, unlike the handle and the
    // title.
    EXPECT_EQ(next->captionField.getText(), "");
}

} // namespace
} // namespace quorvane

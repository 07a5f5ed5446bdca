#include "VideoPanelWindowFixture.h"

#include "visuals/ThemeFonts.h"
#include "viz/ui/VideoStyles.h"

#include <cstring>

namespace quorvane::test
{
namespace
{

struct Painted
{
    const char* text;
    juce::Colour colour;
};

// Each button with its text in its colour, painted over it.
void expectButtons(VideoPanel& panel, std::initializer_list<std::pair<juce::Button*, Painted>> buttons,
                   const char* where)
{
    const PanelTexts painted(panel);
    for (const auto& [button, p] : buttons)
        EXPECT_EQ(painted.on(*button, p.colour), PanelTexts::withoutBlanks(utf8(p.text)))
            << where << ": " << p.text << " in " << p.colour.toDisplayString(true);
}

// Each text is painted in its colour; each absent one in no colour.
void expectTexts(VideoPanel& panel, std::initializer_list<Painted> present,
                 std::initializer_list<const char*> absent, const char* where)
{
    const PanelTexts painted(panel);
    for (const auto& p : present)
        EXPECT_TRUE(painted.inColour(p.colour).contains(PanelTexts::withoutBlanks(utf8(p.text))))
            << where << ": \"" << p.text << "\" in " << p.colour.toDisplayString(true)
            << "; painted there: " << painted.inColour(p.colour);
    for (const auto* text : absent)
        EXPECT_FALSE(painted.inColour().contains(PanelTexts::withoutBlanks(utf8(text))))
            << where << ": \"" << text << "\" is painted";
}

const char* const readyText = "Ready: press play in your DAW. Recording starts with your track.";
const char* const waitingText =
    "Waiting for audio: press play in your DAW (QUORVANE must be on a track that's playing).";
const char* const pausedText =
    "PAUSED \xc2\xb7 your DAW stopped sending audio. Press play to keep recording.";
const char* const savedText = "Saved to Desktop \xe2\x80\xba QUORVANE Videos. Now share it:";
const char* const playHint = "Press play in your DAW:\nit draws QUORVANE's output";
const char* const makeHint =
    "Hit MAKE, then play your track: QUORVANE records its own output in real time, then "
    "writes an .mp4 to Desktop / QUORVANE Videos.";

juce::String recordingText(int seconds)
{
    return "RECORDING " + juce::String(seconds) + utf8(" / 15 s \xc2\xb7 keep your track playing");
}

// The whole path in real time: texts per state, the transport starting the recording, seven seconds in,
// a pause and its resumption without a gap, the percentage while encoding, the file on the desktop, and
// the share row putting its caption on the clipboard and opening folder and page.
TEST_F(VideoPanelWindowTest, RecordsPausesResumesExportsAndShares)
{
    auto& p = open();
    expectTexts(p,
                {{"MAKE IT \xc2\xb7 SHARE TO INSTAGRAM, TIKTOK + YOUTUBE SHORTS", themeColour(1)},
                 {"TURN IT INTO A REEL / TIKTOK", uiColour(3)},
                 {"A 9:16 video for Reels, TikTok and Shorts with your @ on it. Every frame is drawn from "
                  "QUORVANE's actual output.",
                  uiColour(4)},
                 {"STYLE", uiColour(4)},
                 {"YOUR @", uiColour(4)},
                 {"LOOP NAME", uiColour(4)},
                 {"CAPTION (OPTIONAL)", uiColour(4)},
                 {"LENGTH", uiColour(4)},
                 {"Vector Cube", uiColour(3)},
                 {"Radar", uiColour(3)},
                 {"Waterfall", uiColour(3)},
                 {"Loop Vitals", uiColour(3)},
                 {"Analyzer", uiColour(3)},
                 {"Polar", uiColour(3)},
                 {"Scope", uiColour(3)},
                 {"VU Meters", uiColour(3)},
                 {"@yourname", uiColour(4)},
                 {"Optional", uiColour(4)},
                 {"Leave blank for none", uiColour(4)},
                 {makeHint, uiColour(4)}},
                {"CANCEL", "SHARE IT", "YT SHORTS", "SHOW IN FOLDER", "RECORDING"}, "idle");
    expectButtons(p,
                  {{&p.fifteenButton, {"15 SEC", juce::Colour(0xff050507u)}}, // the chosen length inverted
                   {&p.thirtyButton, {"30 SEC", uiColour(3)}},
                   {&p.makeButton, {"MAKE MY VIDEO", juce::Colours::white}},
                   {&p.closeButton, {"\xc3\x97", uiColour(3)}},
                   {&p.instagramButton, {"", uiColour(3)}}, // the share row is hidden
                   {&p.tiktokButton, {"", uiColour(3)}},
                   {&p.youtubeButton, {"", uiColour(3)}},
                   {&p.folderButton, {"", uiColour(3)}}},
                  "idle");

    click(p.handleField);
    driver->type("  @@name ");
    click(p.titleField); // the handle field loses the focus
    EXPECT_EQ(settings::get("vid_handle", "").toString(), "@@name");

    h.playHead.playing = false;
    render(20, 0.0f);
    click(p.makeButton);
    ASSERT_EQ(p.state, VideoPanel::Armed);
    EXPECT_EQ(p.statusText, readyText);
    EXPECT_EQ(p.statusColour, themeColour(0));
    EXPECT_EQ(p.progress, 0.0f);
    expectTexts(p, {{readyText, themeColour(0)}}, {"MAKE MY VIDEO"}, "armed");
    expectButtons(p, {{&p.makeButton, {"CANCEL", juce::Colours::white}}}, "armed");

    // The transport starts: the recording begins 0.1 s before the newest sample of the tick that saw it.
    h.playHead.playing = true;
    render();
    ASSERT_TRUE(waitUntil([&] { return statusStartsWith("RECORDING"); }, 10000));
    EXPECT_EQ(p.statusText, recordingText(0));
    const size_t start = outLeft.size() - 4800;
    EXPECT_FLOAT_EQ(p.progress, 4800.0f / 720000.0f);

    ASSERT_TRUE(playUntil([&] { return outLeft.size() - start >= (size_t)(7.2 * rate); }));
    const auto recordedFraction = [&] { return (float)(outLeft.size() - start) / 720000.0f; };
    ASSERT_TRUE(
        waitUntil([&] { return p.statusText == recordingText(7) && p.progress == recordedFraction(); }, 2000))
        << p.statusText;
    expectTexts(p, {{recordingText(7).toRawUTF8(), themeColour(0)}}, {}, "recording");

    // The host stops calling the plug-in: PAUSED once the ring has been still for 2.5 s.
    const auto progressBefore = p.progress;
    ASSERT_TRUE(waitUntil([&] { return statusStartsWith("PAUSED"); }, 6000));
    EXPECT_GE(juce::Time::getMillisecondCounter() - lastRenderMs, 2500u);
    EXPECT_EQ(p.statusText, utf8(pausedText));
    EXPECT_EQ(p.state, VideoPanel::Armed);
    EXPECT_EQ(p.progress, progressBefore);
    expectTexts(p, {{pausedText, themeColour(0)}}, {"RECORDING"}, "paused");

    // Blocks again: the count goes on where it stopped.
    ASSERT_TRUE(playUntil([&] { return statusStartsWith("RECORDING"); }, 2000));
    EXPECT_EQ(p.statusText, recordingText(7));
    ASSERT_TRUE(playUntil([&] { return p.state != VideoPanel::Armed; }));
    ASSERT_EQ(p.state, VideoPanel::Encoding);
    ASSERT_NE(p.job, nullptr);
    ASSERT_EQ(p.job->left.size(), 720000u);
    for (size_t i = 0; i < 720000; ++i)
    {
        ASSERT_EQ(p.job->left[i], outLeft[start + i]) << i;
        ASSERT_EQ(p.job->right[i], outRight[start + i]) << i;
    }
    EXPECT_TRUE(statusStartsWith("Making your video...")) << p.statusText;

    // A tile click while encoding changes nothing.
    clickAt(p.tileBounds(3).getCentre());
    EXPECT_EQ(p.styleIndex, 0);
    EXPECT_EQ(settings::get("vid_style", "none").toString(), "none");

    // The preview stays as it was while the job runs, though the host keeps playing.
    const auto frozen = p.previewImage.createCopy();
    const auto samePixels = [](const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData x(a, juce::Image::BitmapData::readOnly),
            y(b, juce::Image::BitmapData::readOnly);
        for (int row = 0; row < a.getHeight(); ++row)
            if (std::memcmp(x.getLinePointer(row), y.getLinePointer(row), (size_t)x.lineStride) != 0)
                return false;
        return true;
    };
    const juce::String making = "Making your video... ";
    int between = 0;
    bool paintedOnce = false;
    while (p.state == VideoPanel::Encoding)
    {
        render();
        pumpMessagesFor(5);
        if (p.state == VideoPanel::Encoding)
        {
            ASSERT_TRUE(samePixels(p.previewImage, frozen)) << "the preview moved while encoding";
        }
        if (p.state != VideoPanel::Encoding || p.statusText == "Making your video...")
            continue;
        const auto status = p.statusText;
        const auto number =
            status.fromFirstOccurrenceOf(making, false, false).upToLastOccurrenceOf("%", false, false);
        ASSERT_TRUE(status.startsWith(making) && status.endsWithChar('%') && number.isNotEmpty() &&
                    number.containsOnly("0123456789"))
            << status;
        const int shown = number.getIntValue();
        EXPECT_EQ(shown, juce::roundToInt(p.progress * 100.0f));
        if (shown > 0 && shown < 100)
        {
            ++between;
            if (!paintedOnce)
            {
                expectTexts(p, {{status.toRawUTF8(), themeColour(1)}}, {"MAKE MY VIDEO"}, "encoding");
                expectButtons(p, {{&p.makeButton, {"CANCEL", juce::Colours::white}}}, "encoding");
                paintedOnce = true;
            }
        }
    }
    EXPECT_GT(between, 0);

    EXPECT_EQ(p.statusText, utf8(savedText));
    EXPECT_EQ(p.statusColour, themeColour(1));
    EXPECT_EQ(p.progress, -1.0f);
    ASSERT_TRUE(p.lastVideoFile.existsAsFile());
    EXPECT_EQ(p.lastVideoFile.getParentDirectory(), videos());
    EXPECT_TRUE(p.lastVideoFile.getFileName().startsWith("QUORVANE Vector Cube 20"))
        << p.lastVideoFile.getFileName();
    EXPECT_EQ(folderEntries(videos()), juce::StringArray(p.lastVideoFile.getFileName()));
    expectTexts(p, {{savedText, themeColour(1)}, {"SHARE IT", uiColour(4)}}, {makeHint, "CANCEL"}, "saved");
    expectButtons(p,
                  {{&p.instagramButton, {"INSTAGRAM", uiColour(3)}},
                   {&p.tiktokButton, {"TIKTOK", uiColour(3)}},
                   {&p.youtubeButton, {"YT SHORTS", uiColour(3)}},
                   {&p.folderButton, {"SHOW IN FOLDER", uiColour(3)}},
                   {&p.makeButton, {"MAKE MY VIDEO", juce::Colours::white}}},
                  "saved");

    struct Share
    {
        juce::Button* button;
        const char* service; // nullptr: the folder only
        const char* page;
    };
    const Share shares[] = {{&p.tiktokButton, "TikTok", "https://clips.example/tiktokstudio/upload"},
                            {&p.instagramButton, "Instagram", "https://photos.example/"},
                            {&p.youtubeButton, "YouTube Shorts", "https://tube.example/upload"},
                            {&p.folderButton, nullptr, nullptr}};
    const auto caption =
        utf8("Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a maker.example  @name\n"
             "#quorvaneplugin #producer #beats");
    for (const auto& s : shares)
    {
        SCOPED_TRACE(s.button->getButtonText());
        openLog().deleteFile();
        juce::SystemClipboard::copyTextToClipboard("before");
        p.setStatus("before", juce::Colours::red);
        click(*s.button);
        std::vector<juce::StringArray> wanted{juce::StringArray(videos().getFullPathName())};
        if (s.page != nullptr)
            wanted.push_back(juce::StringArray(juce::String(s.page)));
        auto opened = waitForOpened(wanted.size());
        std::sort(opened.begin(), opened.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
        std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a[0] < b[0]; });
        EXPECT_EQ(opened, wanted);
        if (s.service == nullptr)
        {
            EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "before");
            EXPECT_EQ(p.statusText, "before");
            continue;
        }
        EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), caption);
        const auto status = "Caption copied. Drag the video from the folder into " + juce::String(s.service) +
                            utf8(" \xe2\x80\x94 or AirDrop it to your phone and post from the app.");
        EXPECT_EQ(p.statusText, status);
        expectTexts(p, {{status.toRawUTF8(), themeColour(1)}}, {}, "shared");
    }

    // The next MAKE MY VIDEO hides the share row again.
    click(p.makeButton);
    EXPECT_EQ(p.state, VideoPanel::Armed);
    EXPECT_FALSE(p.shareVisible);
    for (auto* b : {&p.instagramButton, &p.tiktokButton, &p.youtubeButton, &p.folderButton})
        EXPECT_FALSE(b->isVisible()) << b->getButtonText();
    expectTexts(p, {{makeHint, uiColour(4)}}, {"SHARE IT"}, "armed again");
}

// Armed with the host stopped: the waiting text after 2.5 s without blocks, the ready text again while
// blocks of silence flow, a peak just under the threshold still waiting, a louder one starting the
// recording without a transport, and CANCEL.
TEST_F(VideoPanelWindowTest, WaitsForAudioAndStartsOnAPeak)
{
    auto& p = open();
    h.playHead.playing = false;
    render(20, 0.0f);
    const auto stoppedAt = juce::Time::getMillisecondCounter();
    click(p.makeButton);
    ASSERT_EQ(p.state, VideoPanel::Armed);
    EXPECT_FALSE(waitUntil([&] { return p.statusText != readyText; }, 2000));
    ASSERT_TRUE(waitUntil([&] { return p.statusText == waitingText; }, 4000)) << p.statusText;
    EXPECT_GE(juce::Time::getMillisecondCounter() - stoppedAt, 2500u);
    EXPECT_EQ(p.statusColour, themeColour(0));
    expectTexts(p, {{waitingText, themeColour(0)}}, {readyText}, "waiting");

    ASSERT_TRUE(playUntil([&] { return p.statusText == readyText; }, 2000, 0.0f));
    const auto newestPeak = [&](size_t samples)
    {
        float peak = 0.0f;
        for (size_t i = outLeft.size() - samples; i < outLeft.size(); ++i)
            peak = std::max(peak, std::abs(outLeft[i]) + std::abs(outRight[i]));
        return peak;
    };
    for (float level : {0.0f, 0.9e-4f})
    {
        playUntil([] { return false; }, 400, level);
        ASSERT_LE(newestPeak(4800), 1e-4f) << level;
        EXPECT_EQ(p.statusText, readyText) << level;
        EXPECT_EQ(p.state, VideoPanel::Armed);
    }

    // Just louder, in blocks without a tick between them until the newest 0.1 s peaks over the threshold.
    for (int k = 0; k < 50 && newestPeak(4800) <= 1e-4f; ++k)
        render(1, 1.6e-4f);
    ASSERT_GT(newestPeak(4800), 1e-4f);
    ASSERT_TRUE(waitUntil([&] { return statusStartsWith("RECORDING"); }, 10000)) << p.statusText;
    EXPECT_EQ(p.statusText, recordingText(0));
    EXPECT_FLOAT_EQ(p.progress, 4800.0f / 720000.0f);

    click(p.makeButton);
    EXPECT_EQ(p.state, VideoPanel::Idle);
    EXPECT_EQ(p.statusText, "Cancelled.");
    EXPECT_EQ(p.statusColour, uiColour(4));
    EXPECT_EQ(p.progress, -1.0f);
    expectTexts(p, {{"Cancelled.", uiColour(4)}}, {"CANCEL"}, "cancelled");
    expectButtons(p, {{&p.makeButton, {"MAKE MY VIDEO", juce::Colours::white}}}, "cancelled");
    playUntil([] { return false; }, 300);
    EXPECT_EQ(p.statusText, "Cancelled.");
    EXPECT_FALSE(videos().exists());
}

// The message thread held up while audio flows on: by the tick that collects the recording its start
// has been overwritten.
TEST_F(VideoPanelWindowTest, ALateTickEndsInAnInterruptedRecording)
{
    auto& p = open();
    render(20, 0.0f);
    click(p.makeButton);
    h.playHead.playing = true;
    render();
    ASSERT_TRUE(waitUntil([&] { return statusStartsWith("RECORDING"); }, 10000));
    render(3700); // 37 s before the next tick
    ASSERT_TRUE(waitUntil([&] { return p.state == VideoPanel::Idle; }, 2000));
    EXPECT_EQ(p.statusText, "The recording got interrupted. Try again.");
    EXPECT_EQ(p.statusColour, themeColour(0));
    EXPECT_EQ(p.progress, -1.0f);
    EXPECT_EQ(p.job, nullptr);
    EXPECT_EQ(p.makeButton.getButtonText(), "MAKE MY VIDEO");
    expectTexts(p, {{"The recording got interrupted. Try again.", themeColour(0)}}, {}, "interrupted");
    EXPECT_FALSE(videos().exists());
}

// A plain file where the videos folder should be: the job cannot write and says why.
TEST_F(VideoPanelWindowTest, AJobFailureShowsItsText)
{
    ASSERT_TRUE(videos().getParentDirectory().createDirectory());
    ASSERT_TRUE(videos().replaceWithText("in the way"));
    auto& p = open();
    recordUntilEncoding();
    ASSERT_TRUE(waitForIdle());
    EXPECT_EQ(p.statusText, "Couldn't make the video: Couldn't create the video file.");
    EXPECT_EQ(p.statusColour, themeColour(0));
    EXPECT_FALSE(p.shareVisible);
    EXPECT_EQ(p.makeButton.getButtonText(), "MAKE MY VIDEO");
    expectTexts(p, {{p.statusText.toRawUTF8(), themeColour(0)}}, {"SHARE IT"}, "failed");
    EXPECT_EQ(videos().loadFileAsString(), "in the way");
}

// CANCEL on the last frame, whether the job is still drawing it or has just finished and the panel's
// tick has not collected it yet: no new file, the earlier video untouched and still the last one.
TEST_F(VideoPanelWindowTest, CancelOnTheLastFrameLeavesNoFile)
{
    auto& p = open();
    // What is checked happens on the last frame of any export: two-second recordings make 59 frames.
    p.length = 2;
    const float lastFrame = 58.0f / 59.0f;
    recordUntilEncoding();
    ASSERT_TRUE(waitForIdle());
    const auto earlier = p.lastVideoFile;
    ASSERT_TRUE(earlier.existsAsFile());
    const auto earlierSize = earlier.getSize();
    const auto earlierTime = earlier.getLastModificationTime();

    struct Case
    {
        const char* what;
        std::function<bool(const VideoPanel::Job&)> reached;
    };
    const Case cases[] = {
        {"drawing the last frame", [lastFrame](const VideoPanel::Job& j)
         { return j.progress.load() >= lastFrame - 1e-6f || j.done.load(); }},
        {"finished, not yet collected", [](const VideoPanel::Job& j) { return j.done.load(); }}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        recordUntilEncoding();
        ASSERT_NE(p.job, nullptr);
        // The message thread waits here, so no tick runs before the click.
        const auto deadline = juce::Time::getMillisecondCounter() + 120000;
        while (!c.reached(*p.job) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep(0);
        ASSERT_TRUE(c.reached(*p.job));
        click(p.makeButton);
        EXPECT_EQ(p.state, VideoPanel::Idle);
        EXPECT_EQ(p.statusText, "Cancelled.");
        EXPECT_EQ(p.job, nullptr);
        EXPECT_EQ(p.lastVideoFile, earlier);
        EXPECT_FALSE(p.shareVisible);
        EXPECT_EQ(folderEntries(videos()), juce::StringArray(earlier.getFileName()));
        EXPECT_EQ(earlier.getSize(), earlierSize);
        EXPECT_EQ(earlier.getLastModificationTime(), earlierTime);
        pumpMessagesFor(100);
        EXPECT_EQ(p.statusText, "Cancelled.");
    }
}

// The play hint shows over the preview after more than 20 ticks without fresh audible capture, only in
// Idle: no audio, then silence, each raise it; sound takes it away; arming hides it.
TEST_F(VideoPanelWindowTest, PlayHintAfterTwentyStalledTicksInIdleOnly)
{
    auto& p = open();
    const auto hintShown = [&]
    { return PanelTexts(p).inColour(uiColour(3)).contains(PanelTexts::withoutBlanks(utf8(playHint))); };
    struct Phase
    {
        const char* what;
        float level; // negative: no blocks at all
    };
    for (const auto& phase : {Phase{"no blocks", -1.0f}, Phase{"silence", 0.0f}})
    {
        SCOPED_TRACE(phase.what);
        ASSERT_TRUE(playUntil([&] { return p.stalledTicks == 0; }, 10000)) << "sound resets the count";
        EXPECT_FALSE(hintShown());
        int seenAtOrBelow = 0, seenAbove = 0;
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (p.stalledTicks <= 24 && juce::Time::getMillisecondCounter() < deadline)
        {
            if (phase.level >= 0.0f)
                render(3, phase.level);
            pumpMessagesFor(10);
            const bool above = p.stalledTicks > 20;
            EXPECT_EQ(hintShown(), above) << p.stalledTicks;
            (above ? seenAbove : seenAtOrBelow) += 1;
        }
        EXPECT_GT(seenAtOrBelow, 0);
        EXPECT_GT(seenAbove, 0);
    }

    click(p.makeButton);
    ASSERT_EQ(p.state, VideoPanel::Armed);
    EXPECT_GT(p.stalledTicks, 20);
    EXPECT_FALSE(hintShown());
    click(p.makeButton);
    EXPECT_TRUE(hintShown());
}

// The preview renderer starts afresh when the host jumps back more than 0.05 beat or the tempo moves more
// than 0.01 BPM, and only then.
TEST_F(VideoPanelWindowTest, PreviewResetsOnAJumpBackOrATempoChange)
{
    auto& p = open();
    clickAt(p.tileBounds(4).getCentre()); // ANALYZER draws with a time of its own
    ASSERT_EQ(p.styleIndex, 4);
    EXPECT_EQ(settings::get("vid_style", "").toString(), "analyzer");
    h.playHead.playing = true;
    ASSERT_TRUE(playUntil([&] { return outLeft.size() > 48000; }));

    // One block (0.02 beat at 120 BPM) after each change.
    struct Case
    {
        double jumpBack, tempoChange;
        bool reset;
    };
    const Case cases[] = {{0.0, 0.0, false},  {0.08, 0.0, true}, {0.06, 0.0, false},
                          {-4.0, 0.0, false}, {0.0, 0.02, true}, {0.0, 0.005, false},
                          {0.0, -0.02, true}, {0.0, 0.0, false}, {0.2, 0.5, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.jumpBack) + " beat back, " + juce::String(c.tempoChange) + " BPM");
        const auto drawn = [&] { return p.previewRenderer.lastTime == (double)outLeft.size() / rate - 0.03; };
        ASSERT_TRUE(waitUntil(drawn, 2000));
        p.previewRenderer.meterDb[2] = 42.0f; // only a reset clears it while ANALYZER draws
        *h.playHead.ppq -= c.jumpBack;
        *h.playHead.bpm += c.tempoChange;
        render();
        ASSERT_TRUE(waitUntil(drawn, 2000));
        EXPECT_EQ(p.previewRenderer.meterDb[2] != 42.0f, c.reset);
    }
}

// The preview image follows the panel's scale on the screen, the window's size times the host's scale,
// between 90 and 1080 pixels wide.
TEST_F(VideoPanelWindowTest, PreviewWidthFollowsTheWindowBetween90And1080)
{
    auto& p = open();
    juce::Component hostWindow;
    struct Case
    {
        int windowWidth;
        float hostScale;
        int pixelWidth;
    };
    const Case cases[] = {{1080, 1.0f, 439}, {648, 1.0f, 263},   {1728, 1.0f, 702},
                          {1296, 1.0f, 527}, {1728, 2.0f, 1080}, {648, 0.25f, 90}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.windowWidth) + " wide at " + juce::String(c.hostScale));
        if (c.hostScale != 1.0f && !hostWindow.isOnDesktop())
        {
            // As a host shows it: inside a window of its own, scaled by the host.
            editor->removeFromDesktop();
            hostWindow.addAndMakeVisible(*editor);
            hostWindow.addToDesktop(0);
            hostWindow.setVisible(true);
        }
        editor->setSize(c.windowWidth, c.windowWidth * 860 / 1080);
        if (hostWindow.isOnDesktop())
        {
            editor->setScaleFactor(c.hostScale);
            hostWindow.setSize(juce::roundToInt((float)editor->getWidth() * c.hostScale),
                               juce::roundToInt((float)editor->getHeight() * c.hostScale));
        }
        EXPECT_EQ(p.getHeight(), 860);
        ASSERT_TRUE(playUntil(
            [&] { return p.previewImage.isValid() && p.previewImage.getWidth() == c.pixelWidth; }, 3000))
            << (p.previewImage.isValid() ? p.previewImage.getWidth() : 0);
        EXPECT_EQ(p.previewImage.getHeight(), juce::roundToInt(c.pixelWidth * 1920.0 / 1080.0));
    }
    editor->setScaleFactor(1.0f);
    hostWindow.removeChildComponent(editor.get());
}

// Typed through the window: each field refuses what passes its limit; handle and title are stored trimmed
// once the focus leaves them, by a click on another field, a button or anywhere else on the panel, and come
// back in the next panel; the caption is never stored; the preview's overlay follows the typing.
TEST_F(VideoPanelWindowTest, FieldsKeepTheirLimitsAndSaveTrimmedOnFocusLoss)
{
    auto& p = open();
    const juce::String long70 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-=+*!?.,;";
    for (const auto& [field, limit] :
         {std::pair{&p.handleField, 32}, std::pair{&p.titleField, 40}, std::pair{&p.captionField, 60}})
    {
        click(*field);
        ASSERT_TRUE(field->hasKeyboardFocus(false));
        driver->type(long70);
        EXPECT_EQ(field->getText(), long70.substring(0, limit));
    }

    const auto retype = [&](juce::TextEditor& field, const juce::String& text)
    {
        click(field);
        driver->press(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
        driver->type(text);
        EXPECT_EQ(field.getText(), text);
    };
    struct Case
    {
        juce::TextEditor* field;
        const char* typed;
        const char* key;
        const char* stored;
        std::function<void()> clickElsewhere;
    };
    const Case cases[] = {
        {&p.handleField, "  @dj  ", "vid_handle", "@dj", [&] { click(p.captionField); }},
        {&p.titleField, " Night Drive  ", "vid_title", "Night Drive", [&] { click(p.thirtyButton); }},
        {&p.handleField, " dj two ", "vid_handle", "dj two", [&] { clickAt(p.tileBounds(2).getCentre()); }},
        {&p.titleField, "  ", "vid_title", "",
         [&] {
             clickAt({200, 400});
         }}, // on the preview
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const auto before = settings::get(c.key, "unset").toString();
        retype(*c.field, c.typed);
        EXPECT_EQ(settings::get(c.key, "unset").toString(), before) << "stored while typing";
        const auto captions = p.previewRenderer.captions;
        EXPECT_EQ(c.field == &p.handleField ? captions.handle : captions.title, c.stored);
        c.clickElsewhere();
        EXPECT_FALSE(c.field->hasKeyboardFocus(false));
        EXPECT_EQ(settings::get(c.key, "unset").toString(), c.stored);
    }
    retype(p.titleField, "Last Words ");
    retype(p.captionField, "never kept");
    EXPECT_EQ(p.previewRenderer.captions.caption, "never kept");
    EXPECT_EQ(settings::get("vid_title", "").toString(), "Last Words") << "the caption field took the focus";

    // The plug-in window closes and opens again.
    editor.reset();
    pumpMessagesFor(20);
    auto& next = open();
    EXPECT_EQ(next.handleField.getText(), "dj two");
    EXPECT_EQ(next.titleField.getText(), "Last Words");
    EXPECT_EQ(next.captionField.getText(), "");
}

// The themes that choose fonts give them to the fields (for typed and empty texts alike) and to the tiles'
// names; the empty texts take the theme's dim colour.
TEST_F(VideoPanelWindowTest, FieldAndTileFontsFollowTheTheme)
{
    auto& p = open();
    click(p.handleField);
    driver->type("Zq");
    click(p.thirtyButton);
    struct Face
    {
        const char* family; // nullptr: the default sans-serif face
        float height;       // in points for DotGothic16
        float kerning;
        bool bold;
    };
    struct Case
    {
        int theme;
        Face field, tile;
    };
    const Case cases[] = {
        {themeVector, {"DotGothic16", 18.36f, 0.0f, false}, {"DotGothic16", 17.28f, 0.0f, false}},
        {themeRetro, {"Lilita One", 19.04f, 0.03f, false}, {"Lilita One", 17.92f, 0.03f, false}},
        {themeSketch, {"Gochi Hand", 22.1f, 0.02f, false}, {"Gochi Hand", 20.8f, 0.02f, false}},
        {themeSlate, {nullptr, 14.96f, 0.0f, false}, {nullptr, 14.08f, 0.0f, true}},
        {themeSession, {nullptr, 14.96f, 0.0f, false}, {nullptr, 14.08f, 0.0f, true}},
        {themeArcade, {nullptr, 17.0f, 0.0f, false}, {nullptr, 16.0f, 0.0f, true}},
        {themeBloodMoon, {nullptr, 17.0f, 0.0f, false}, {nullptr, 16.0f, 0.0f, true}},
    };
    const auto expectFace = [](const juce::Font& font, const Face& face, const juce::String& what)
    {
        if (face.family == nullptr)
            EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName()) << what;
        else
            EXPECT_EQ(font.getTypefacePtr()->getName(), face.family) << what;
        const bool points = face.family != nullptr && juce::String(face.family) == "DotGothic16";
        EXPECT_NEAR(points ? font.getHeightInPoints() : font.getHeight(), face.height, 1e-3f) << what;
        EXPECT_NEAR(font.getExtraKerningFactor(), face.kerning, 1e-5f) << what;
        EXPECT_EQ(font.isBold(), face.bold) << what;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(themeTable[(size_t)c.theme].name);
        editor->themeMenuResult(c.theme + 1);
        for (auto* field : {&p.handleField, &p.titleField, &p.captionField})
            expectFace(field->getFont(), c.field, "field font");
        const PanelTexts painted(p);
        for (const char* text : {"Zq", "Optional", "Leave blank for none"})
        {
            const auto fonts = painted.fontsOf(text);
            ASSERT_EQ(fonts.size(), 1u) << text;
            expectFace(fonts[0], c.field, text);
        }
        EXPECT_TRUE(painted.inColour(uiColour(4)).contains("Leaveblankfornone"))
            << "empty text in dim colour";
        EXPECT_TRUE(painted.inColour(uiColour(3)).contains("Zq"));
        for (const auto& row : viz::styles())
        {
            const auto fonts = painted.fontsOf(row.displayName);
            ASSERT_EQ(fonts.size(), 1u) << row.displayName;
            expectFace(fonts[0], c.tile, row.displayName);
        }
    }
}

} // namespace
} // namespace quorvane::test

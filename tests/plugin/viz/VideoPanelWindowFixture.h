#pragma once

#include "VideoFixtures.h"
#include "editor/QuorvaneEditor.h"
#include "platform/UserFolders.h"
#include "presets/model/TasteLists.h"
#include "services/BackgroundRequests.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/EditorWindow.h"
#include "support/MessagePump.h"
#include "support/PaintedText.h"
#include "support/ProcessorHarness.h"
#include "support/TemporaryHome.h"
#include "support/WindowDriver.h"
#include "visuals/ThemePalette.h"
#include "viz/ui/VideoPanel.h"
#include "viz/ui/VideoPanelJob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane::test
{

inline juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// The texts a component paints, as the recording renderer reads them back, compared without their blanks
// (a text fitted into two lines comes back as two).
struct PanelTexts
{
    explicit PanelTexts(juce::Component& c) : page(paintWithTexts(c)) {}

    static juce::String withoutBlanks(const juce::String& text) { return text.removeCharacters(" \t\r\n"); }

    // Everything painted in a colour (any colour when none is given), in painting order.
    juce::String inColour(std::optional<juce::Colour> colour = {}) const
    {
        juce::String all;
        for (const auto& t : page.texts)
            if (!colour || t.colour == *colour)
                all << withoutBlanks(t.text);
        return all;
    }

    // What is painted in a colour over a child component.
    juce::String on(juce::Component& child, juce::Colour colour) const
    {
        juce::String all;
        for (const auto& t : page.texts)
            if (t.colour == colour && child.getBounds().toFloat().contains(t.bounds.getCentre()))
                all << withoutBlanks(t.text);
        return all;
    }

    // The fonts of the painted lines that read the text.
    std::vector<juce::Font> fontsOf(const juce::String& text) const
    {
        std::vector<juce::Font> fonts;
        for (const auto& t : page.texts)
            if (withoutBlanks(t.text) == withoutBlanks(text))
                fonts.push_back(t.font);
        return fonts;
    }

    PaintedPage page;
};

// The video panel as the user meets it: the editor in a window on the display with the panel opened by its
// MAKE A VIDEO button, the panel's own 33 ms timer, a processor rendering blocks with a fake play head, the
// real export job and writer, the desktop of the temporary home named by its user-dirs file, the share
// services in the installation configuration, and a stand-in xdg-open first on PATH that records its
// arguments.
class VideoPanelWindowTest : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 480;

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        resetForEditorWindow(*h.processor);

        // The desktop named by the user's folder list (an existing folder), with a blank in its name.
        ASSERT_TRUE(videos().getParentDirectory().createDirectory());
        ASSERT_TRUE(userDirs().replaceWithText("XDG_DESKTOP_DIR=\"$HOME/Work Desk\"\n"));
        ASSERT_EQ(platform::userDesktopFolder().getFullPathName(),
                  videos().getParentDirectory().getFullPathName());
        videos().deleteRecursively();

        ASSERT_TRUE(configFile().replaceWithText(
            R"({"makerWebsite": "maker.example", "shareInstagram": "https://photos.example",
                "shareTikTok": "https://clips.example/", "shareYouTube": "https://tube.example"})"));
        setenv("QUORVANE_INSTALLATION_CONFIG", configFile().getFullPathName().toRawUTF8(), 1);

        standIn.deleteRecursively();
        standIn.createDirectory();
        // Each call appends its argument count and arguments, NUL-terminated, to the log.
        const auto script = standIn.getChildFile("xdg-open");
        ASSERT_TRUE(script.replaceWithText("#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> \"" +
                                               openLog().getFullPathName() + "\"\n",
                                           false, false, "\n"));
        script.setExecutePermission(true);
        previousPath = juce::SystemStats::getEnvironmentVariable("PATH", {});
        setenv("PATH", (standIn.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessagesFor(20);
        services::stopBackgroundRequests(5000);
        if (previousPath.isNotEmpty())
            setenv("PATH", previousPath.toRawUTF8(), 1);
        unsetenv("QUORVANE_INSTALLATION_CONFIG");
        configFile().deleteFile();
        userDirs().deleteFile();
        videos().setReadOnly(false, true);
        videos().deleteRecursively();
        standIn.deleteRecursively();
        applyThemePalette(0);
        usage::releaseState();
    }

    static juce::File userDirs() { return temporaryHome().getChildFile(".config/user-dirs.dirs"); }
    static juce::File configFile() { return temporaryHome().getChildFile("installation-video.json"); }
    static juce::File videos() { return temporaryHome().getChildFile("Work Desk/QUORVANE Videos"); }
    juce::File openLog() const { return standIn.getChildFile("opened"); }

    // Opens the editor and, through its button, the video panel; the ring is sized then, so the
    // processor's output is kept from here on.
    VideoPanel& open()
    {
        editor = openEditorWindow(*h.processor);
        driver = std::make_unique<WindowDriver>(*editor);
        driver->click(editor->videoButton);
        EXPECT_NE(editor->videoPanel, nullptr);
        EXPECT_EQ(ring().total.load(), 0);
        return *editor->videoPanel;
    }

    VideoPanel& panel() { return *editor->videoPanel; }
    CaptureRing& ring() { return h.processor->getCaptureRing(); }

    void click(juce::Component& c) { driver->click(c); }
    void clickAt(juce::Point<int> inPanel) { driver->clickAt(panel(), inPanel); }

    // Blocks of a 220 Hz tone (right at half the left) through processBlock; what came out is kept.
    void render(int blocks = 1, float level = 0.3f)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = level * (float)std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 *
                                                       (double)phase++ / rate);
                buffer.setSample(0, i, v);
                buffer.setSample(1, i, 0.5f * v);
            }
            h.process(buffer);
            for (int i = 0; i < blockSize; ++i)
            {
                outLeft.push_back(buffer.getSample(0, i));
                outRight.push_back(buffer.getSample(1, i));
            }
        }
        lastRenderMs = juce::Time::getMillisecondCounter();
    }

    // Audio arriving faster than real time (three 10 ms blocks every 10 ms) while the panel's timer runs,
    // until the condition holds; false on the time-out.
    bool playUntil(const std::function<bool()>& condition, int timeoutMs = 60000, float level = 0.3f)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        while (!condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            render(3, level);
            pumpMessagesFor(10);
        }
        return true;
    }

    // No audio at all (the host stopped calling the plug-in) while the timer runs.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        return pumpMessagesUntil(condition, timeoutMs);
    }

    bool statusStartsWith(const char* text) { return panel().statusText.startsWith(utf8(text)); }

    // Arms the panel with its button, starts the recording with the host's transport and records until the
    // job runs; returns the ring index of the first recorded sample.
    size_t recordUntilEncoding()
    {
        h.playHead.playing = false;
        render(20, 0.0f);
        click(panel().makeButton);
        EXPECT_EQ(panel().state, VideoPanel::Armed);
        h.playHead.playing = true;
        render();
        EXPECT_TRUE(waitUntil([&] { return statusStartsWith("RECORDING"); }, 10000));
        const auto start = outLeft.size() - 4800;
        EXPECT_TRUE(playUntil([&] { return panel().state != VideoPanel::Armed; }));
        EXPECT_EQ(panel().state, VideoPanel::Encoding);
        return start;
    }

    bool waitForIdle(int timeoutMs = 120000)
    {
        return waitUntil([&] { return panel().state == VideoPanel::Idle; }, timeoutMs);
    }

    // The stand-in's calls so far, each the list of its arguments.
    std::vector<juce::StringArray> openedSoFar() const
    {
        juce::MemoryBlock bytes;
        openLog().loadFileAsData(bytes);
        std::vector<juce::String> fields;
        const auto* data = static_cast<const char*>(bytes.getData());
        for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            if (data[i] == 0)
            {
                fields.push_back(juce::String::fromUTF8(data + start, (int)(i - start)));
                start = i + 1;
            }
        std::vector<juce::StringArray> calls;
        for (size_t i = 0; i < fields.size();)
        {
            const int count = fields[i++].getIntValue();
            juce::StringArray args;
            for (int k = 0; k < count && i < fields.size(); ++k)
                args.add(fields[i++]);
            calls.push_back(args);
        }
        return calls;
    }

    std::vector<juce::StringArray> waitForOpened(size_t count) const
    {
        pumpMessagesUntil([&] { return openedSoFar().size() >= count; }, 5000);
        pumpMessagesFor(50); // nothing more arrives
        return openedSoFar();
    }

    ProcessorHarness h{rate};
    std::unique_ptr<QuorvaneEditor> editor;
    std::unique_ptr<WindowDriver> driver;
    std::vector<float> outLeft, outRight;
    long long phase = 0;
    juce::uint32 lastRenderMs = 0; // when the newest block was rendered
    juce::File standIn = temporaryHome().getChildFile("stand-in bin");
    juce::String previousPath;
};

} // namespace quorvane::test

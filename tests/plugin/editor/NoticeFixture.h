#pragma once

#include "platform/DesktopOpener.h"
#include "services/BackgroundRequests.h"
#include "services/NewsFeed.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quorvane::test
{

// The maker's notices in the temporary home: a fresh data folder, feed and usage state, the first
// theme, no installation configuration, and every link that would open caught by a recorder.
class NoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings::settingsFile().getParentDirectory().deleteRecursively();
        setenv("QUORVANE_INSTALLATION_CONFIG", configFile().getFullPathName().toRawUTF8(), 1);
        configFile().deleteFile();
        news::releaseFeed();
        usage::releaseState();
        applyThemePalette(0);
    }

    void TearDown() override
    {
        services::stopBackgroundRequests(3000);
        pumpMessagesFor(5);
        news::releaseFeed();
        usage::releaseState();
        configFile().deleteFile();
    }

    static juce::File configFile() { return temporaryHome().getChildFile("installation-notices.json"); }

    // The web service at the given loopback base; its host, 127.0.0.1, is then the trusted domain.
    static void useService(const juce::String& base)
    {
        ASSERT_TRUE(configFile().replaceWithText("{\"serviceBase\": \"" + base + "\"}"));
    }

    // A trusted domain without a reachable service (for items handed over directly).
    static void trustLoopback()
    {
        useService("http://127.0.0.1:" + juce::String(LoopbackHttpServer::refusingPort()) + "/");
    }

    static bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

    // Counts pixels of the image area that the predicate accepts.
    template <typename Accept>
    static int countPixels(const juce::Image& image, juce::Rectangle<int> area, Accept accept)
    {
        int n = 0;
        const juce::Image::BitmapData data(image, juce::Image::BitmapData::readOnly);

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += accept(data.getPixelColour(x, y)) ? 1 : 0;

        return n;
    }

    std::vector<juce::String> opened;
    platform::ScopedOpenRecorder recorder{[this](const juce::StringArray& command)
                                          {
                                              EXPECT_EQ(command.size(), 2);
                                              EXPECT_EQ(command[0], "xdg-open");
                                              opened.push_back(command[1]);
                                              return true;
                                          }};
};

} // namespace quorvane::test

#pragma once

#include "services/BackgroundRequests.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/LoopbackHttpServer.h"
#include "support/MessagePump.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

namespace quorvane::test
{

// Each test starts with an empty data folder, no installation configuration and a fresh usage state,
// all inside the temporary home.
class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporaryHome().isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
        dataFolder().deleteRecursively();
        configFile().deleteFile();
        setenv("QUORVANE_INSTALLATION_CONFIG", configFile().getFullPathName().toRawUTF8(), 1);
        usage::releaseState();
    }

    void TearDown() override
    {
        services::stopBackgroundRequests(3000);
        pumpMessagesFor(10);
        usage::releaseState();
    }

    static juce::File dataFolder() { return settings::settingsFile().getParentDirectory(); }
    static juce::File configFile() { return temporaryHome().getChildFile("installation-test.json"); }

    static void writeConfig(const juce::String& json) { ASSERT_TRUE(configFile().replaceWithText(json)); }

    static void useService(const LoopbackHttpServer& server)
    {
        ASSERT_TRUE(server.isListening());
        writeConfig("{\"serviceBase\": \"" + server.baseUrl() + "\"}");
    }

    static void storeConsent(const juce::String& value) { ASSERT_TRUE(settings::set("usage_ok", value)); }

    static std::size_t queued() { return usage::state().queue.size(); }

    static juce::String queuedName(std::size_t index)
    {
        return usage::state().queue.at(index).event[1].toString();
    }

    // Waits for the batch in flight to be answered and its answer to be handled.
    static bool waitForBatchToSettle(int timeoutMs = 5000)
    {
        return pumpMessagesUntil([] { return !usage::state().sending; }, timeoutMs);
    }
};

} // namespace quorvane::test

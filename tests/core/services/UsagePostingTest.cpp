/*
 * Drives the usage queue end to end against a loopback HTTP server and checks both what gets
 * posted and what stays queued. Tests fill the queue through usage::track, which applies consent
 * and the batch threshold, or push events straight into the shared usage state. usage::flush
 * starts a batch whose answer is handled later, so tests that check its result first wait for the
 * batch to settle. Stalling the server holds a batch open while a test changes consent, the queue
 * or the queue file.
 */
#include "ServicesTestFixture.h"

#include "services/ServiceLifetime.h"
#include "services/UsageQueueFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane::test
{
namespace
{

// Usage batches posted to a real HTTP server on 127.0.0.1.
class UsagePostingTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        ASSERT_TRUE(server.isListening());
        useService(server);
    }

    void TearDown() override
    {
        // A test can end while the server still holds back an answer, so the stall is lifted
        // before the base class cleans up.
        server.setStalling(false);
        ServicesTest::TearDown();
    }

    static void inject(juce::int64 time, const juce::String& name, const juce::String& detail = {})
    {
        // Pushing onto the queue directly skips the consent check and the automatic batch at 40
        // events, so a test decides itself when sending starts. The serial still comes from
        // nextSerial, which keeps it distinct from those of other queued events, and the fixed
        // session makes the posted text predictable.
        auto& s = usage::state();
        s.queue.push_back({s.nextSerial++, usage::makeEvent(time, name, detail, "0badcafe")});
    }

    static void injectNumbered(int count, const juce::String& prefix = "e")
    {
        for (int i = 0; i < count; ++i)
            inject(1700000000 + i, prefix + juce::String(i));
    }

    static juce::var postedEvents(const RecordedRequest& request)
    {
        // Each event is an array in the order time, name, detail, session, so index 1 is the name
        // and index 2 the detail.
        return juce::JSON::parse(request.bodyText())["ev"];
    }

    static juce::String postedName(const RecordedRequest& request, int index)
    {
        return postedEvents(request)[index][1].toString();
    }

    // Flushes and waits until the server has the request and its answer was handled.
    bool flushAndSettle(std::size_t expectedRequests)
    {
        // The expected number is the total since the server was created, not the number for this
        // flush: a second flush in the same test passes 2.
        usage::flush();
        return server.waitForRequests(expectedRequests, 5000) && waitForBatchToSettle();
    }

    // GoogleTest builds a new fixture for each test, so the request count starts at zero every
    // time.
    LoopbackHttpServer server;
};

TEST_F(UsagePostingTest, BatchIsOneJsonLineWithTheExpectedMembersAndHeaders)
{
    storeConsent("1");
    settings::set("usage_id", "0123456789abcdef");
    inject(1700000000, "open", "Unknown");
    inject(1700000003, "click", "say \"hi\"");

    ASSERT_TRUE(flushAndSettle(1));

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/usage");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Content-Length"), juce::String((int)request.body.getSize()));

    for (const auto* unwanted : {"Authorization", "Cookie", "Proxy-Authorization"})
        EXPECT_FALSE(request.hasHeader(unwanted)) << unwanted;

    // The whole body is compared as text, so member order, the spaces after colons and commas, and
    // the escaping of quotes in a detail are all pinned.
    const juce::String expected = "{\"id\": \"0123456789abcdef\", \"v\": \"0.7.256\", \"os\": \"" +
                                  juce::SystemStats::getOperatingSystemName() + "\", \"host\": \"" +
                                  juce::String(juce::PluginHostType().getHostDescription()) +
                                  "\", \"ev\": [[1700000000, \"open\", \"Unknown\", \"0badcafe\"], "
                                  "[1700000003, \"click\", \"say \\\"hi\\\"\", \"0badcafe\"]]}";
    EXPECT_EQ(request.bodyText(), expected);
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsagePostingTest, UndecidedSendsNothingAndAgreementSendsTheWaitingEventsWithOptin)
{
    // 45 is above the 40 events that start a batch once consent is given, so this also shows that
    // the threshold sends nothing while the user is undecided.
    for (int i = 0; i < 45; ++i)
        usage::track("click", "B" + juce::String(i));

    usage::flush();
    // Gives a wrongly started request time to reach the server before the count is checked.
    pumpMessagesFor(150);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(queued(), 45u);

    // Agreeing queues an "optin" event behind the waiting ones and flushes by itself: 45 + 1 = 46
    // events, with "optin" at index 45.
    usage::setConsent(true);
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    ASSERT_TRUE(waitForBatchToSettle());

    const auto events = postedEvents(server.requests().at(0));
    ASSERT_EQ(events.size(), 46);
    EXPECT_EQ(events[0][2].toString(), "B0");
    EXPECT_EQ(events[44][2].toString(), "B44");
    EXPECT_EQ(events[45][1].toString(), "optin");
    EXPECT_EQ(events[45][2].toString(), "");
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsagePostingTest, FortiethEventStartsABatchAndASecondFlushWaitsForIt)
{
    storeConsent("1");
    server.setStalling(true);

    // The 39th event must leave the queue idle; the next call to track makes it 40 and starts the
    // batch within that call.
    for (int i = 0; i < 39; ++i)
        usage::track("click", {});

    EXPECT_FALSE(usage::state().sending);
    usage::track("click", {});
    EXPECT_TRUE(usage::state().sending);
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    // This is event 41. The flush after it must not open a second request while the first is
    // unanswered, so once the 40 sent events are removed, 41 - 40 = 1 is left.
    usage::track("click", {});
    usage::flush();
    pumpMessagesFor(100);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(postedEvents(server.requests().at(0)).size(), 40);

    server.setStalling(false);
    ASSERT_TRUE(waitForBatchToSettle());
    EXPECT_EQ(queued(), 1u);
}

TEST_F(UsagePostingTest, OnlyTwoHundredsCountAsSuccess)
{
    storeConsent("1");
    const std::pair<int, bool> cases[] = {{200, true},  {204, true},  {299, true}, {199, false},
                                          {300, false}, {404, false}, {500, false}};

    for (const auto& [status, sent] : cases)
    {
        // A failed status leaves its three events queued. Without clearing, the case after 199
        // would start with six events instead of three.
        usage::state().queue.clear();
        injectNumbered(3);
        server.queueStatuses({status});
        // The server's count keeps growing over the cases, so each one waits for one request more
        // than it found.
        const auto before = server.requestCount();

        ASSERT_TRUE(flushAndSettle(before + 1)) << status;

        EXPECT_EQ(queued(), sent ? 0u : 3u) << status;
    }
}

TEST_F(UsagePostingTest, FailedBatchKeepsEveryEventForTheNextFlush)
{
    storeConsent("1");
    injectNumbered(5);
    server.queueStatuses({500});

    ASSERT_TRUE(flushAndSettle(1));
    ASSERT_EQ(queued(), 5u);
    EXPECT_EQ(queuedName(0), "e0");

    // Only one 500 was queued, so this request gets the server's usual answer. Equal bodies show
    // that the retry repeats the same events in the same order.
    ASSERT_TRUE(flushAndSettle(2));
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(server.requests().at(1).bodyText(), server.requests().at(0).bodyText());
}

TEST_F(UsagePostingTest, RefusedConnectionKeepsTheEvents)
{
    storeConsent("1");
    writeConfig("{\"serviceBase\": \"http://127.0.0.1:" + juce::String(LoopbackHttpServer::refusingPort()) +
                "/\"}");
    injectNumbered(3);

    usage::flush();
    // Proves that a request was really attempted; otherwise the kept events would say nothing
    // about a refused connection.
    ASSERT_TRUE(usage::state().sending);
    ASSERT_TRUE(waitForBatchToSettle());

    EXPECT_EQ(queued(), 3u);
}

TEST_F(UsagePostingTest, TwoHundredFiftyEventsGoOutAsTwoHundredThenFifty)
{
    storeConsent("1");
    injectNumbered(250);

    // One batch takes at most 200 events from the front: e0 to e199 go out, and e200 becomes the
    // first of the 50 left.
    ASSERT_TRUE(flushAndSettle(1));
    EXPECT_EQ(postedEvents(server.requests().at(0)).size(), 200);
    ASSERT_EQ(queued(), 50u);
    EXPECT_EQ(queuedName(0), "e200");

    ASSERT_TRUE(flushAndSettle(2));
    EXPECT_EQ(postedEvents(server.requests().at(1)).size(), 50);
    EXPECT_EQ(postedName(server.requests().at(1), 0), "e200");
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsagePostingTest, SuccessRemovesExactlyTheSentEventsWhateverChangedMeanwhile)
{
    storeConsent("1");
    injectNumbered(10);
    server.setStalling(true);
    usage::flush();
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    // While the batch is out, another editor opens (restoring events in front) and more are recorded.
    juce::Array<juce::var> stored;
    // The queue becomes "restored", e0 to e9, "later", which is 12 events. Dropping the first ten
    // by position would lose "restored" and leave e9 behind, so the sent events must be recognised
    // individually.
    stored.add(usage::makeEvent(5, "restored", {}, "22222222"));
    ASSERT_TRUE(usage::mergeIntoQueueFile(usage::queueFile(), stored));
    usage::restoreQueue();
    usage::track("later", {});
    ASSERT_EQ(queued(), 12u);

    server.setStalling(false);
    ASSERT_TRUE(waitForBatchToSettle());

    ASSERT_EQ(queued(), 2u);
    EXPECT_EQ(queuedName(0), "restored");
    EXPECT_EQ(queuedName(1), "later");
}

TEST_F(UsagePostingTest, EditorClosingDuringABatchLosesNothingWhenTheBatchFails)
{
    storeConsent("1");
    injectNumbered(3, "sent");
    server.setStalling(true);
    server.queueStatuses({500});
    usage::flush();
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    inject(1700000100, "close", "12");
    usage::saveQueue();

    // The events of the batch wait for its answer; the rest is in the file.
    EXPECT_EQ(queued(), 3u);
    auto inFile = usage::readQueueFile(usage::queueFile());
    ASSERT_EQ(inFile.size(), 1);

    server.setStalling(false);
    ASSERT_TRUE(waitForBatchToSettle());

    // No editor is left to save again, so the failed batch goes to the file rather than back to
    // waiting in memory. It is appended: "close" stays first although its time is later than that
    // of "sent0".
    EXPECT_EQ(queued(), 0u);
    inFile = usage::readQueueFile(usage::queueFile());
    ASSERT_EQ(inFile.size(), 4);
    EXPECT_EQ(inFile[0][1].toString(), "close");
    EXPECT_EQ(inFile[1][1].toString(), "sent0");
    EXPECT_EQ(inFile[3][1].toString(), "sent2");
}

TEST_F(UsagePostingTest, EditorClosingDuringABatchDuplicatesNothingWhenTheBatchSucceeds)
{
    storeConsent("1");
    injectNumbered(3, "sent");
    server.setStalling(true);
    usage::flush();
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    inject(1700000100, "close", "12");
    usage::saveQueue();
    server.setStalling(false);
    ASSERT_TRUE(waitForBatchToSettle());

    // The answered events leave memory without being written, so the file holds just the event
    // saved during the batch.
    EXPECT_EQ(queued(), 0u);
    const auto inFile = usage::readQueueFile(usage::queueFile());
    ASSERT_EQ(inFile.size(), 1);
    EXPECT_EQ(inFile[0][1].toString(), "close");
}

TEST_F(UsagePostingTest, WithoutAServiceAddressEventsWaitAndNothingIsPosted)
{
    storeConsent("1");

    // No address, a plain http address outside loopback and unreadable JSON must all count as
    // having no service, even with the queue past the 40-event threshold.
    for (const auto* config : {"{}", "{\"serviceBase\": \"http://service.example/\"}", "broken"})
    {
        writeConfig(config);
        usage::state().queue.clear();

        for (int i = 0; i < 45; ++i)
            usage::track("click", {});

        usage::flush();
        pumpMessagesFor(50);

        EXPECT_FALSE(usage::state().sending) << config;
        EXPECT_EQ(queued(), 45u) << config;
    }

    // The 45 events of the last round are still queued, so this flush has something to send and
    // only the absent file holds it back.
    configFile().deleteFile();
    usage::flush();
    EXPECT_FALSE(usage::state().sending);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(UsagePostingTest, RefusalInAnotherProcessStopsPosting)
{
    storeConsent("1");
    ASSERT_EQ(usage::consent(), 1);
    injectNumbered(5);

    // The standalone application refused while this plug-in process kept its cached consent.
    storeConsent("0");
    // The flush has to read the stored choice again instead of using the cached 1. It then empties
    // the queue and updates the cache, which is why the following track is dropped too.
    usage::flush();
    usage::track("click", "MIX");
    pumpMessagesFor(100);

    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(usage::consent(), 0);
}

TEST_F(UsagePostingTest, AgreementInAnotherProcessIsHonouredByTheNextFlush)
{
    // Asking once caches the undecided state, so the flush below succeeds only if it looks at the
    // stored choice again.
    ASSERT_EQ(usage::consent(), -1);
    injectNumbered(2);
    storeConsent("1");

    ASSERT_TRUE(flushAndSettle(1));

    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(usage::consent(), 1);
}

TEST_F(UsagePostingTest, RefusingWhileABatchIsOutKeepsNothing)
{
    storeConsent("1");
    injectNumbered(3);
    server.setStalling(true);
    server.queueStatuses({500});
    usage::flush();
    ASSERT_TRUE(server.waitForRequests(1, 5000));

    // The refusal comes before the failing answer. Handling that failure must not put the three
    // events back into the queue or write them to the file.
    usage::setConsent(false);
    server.setStalling(false);
    ASSERT_TRUE(waitForBatchToSettle());

    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(usage::queueFile().exists());
}

TEST_F(UsagePostingTest, LastInstanceCancelsTheBatchInFlightPromptly)
{
    storeConsent("1");
    injectNumbered(3);
    server.setStalling(true);

    {
        const services::ServiceLifetime first;
        {
            const services::ServiceLifetime second;
            usage::flush();
            ASSERT_TRUE(server.waitForRequests(1, 5000));
        }

        // Another instance remains: the request runs on.
        EXPECT_EQ(services::runningBackgroundRequests(), 1);
        EXPECT_TRUE(usage::state().sending);
    }

    // These checks run right after the last instance is destroyed, with no messages pumped and the
    // server still stalled, so the cancellation has to finish inside the destructor. Its three
    // events count as unsent and stay queued.
    EXPECT_EQ(services::ServiceLifetime::instances(), 0);
    EXPECT_EQ(services::runningBackgroundRequests(), 0);
    EXPECT_FALSE(usage::state().sending);
    EXPECT_EQ(queued(), 3u);

    // The late failure message of the cancelled request changes nothing.
    pumpMessagesFor(50);
    EXPECT_EQ(queued(), 3u);
}

} // namespace
} // namespace quorvane::test

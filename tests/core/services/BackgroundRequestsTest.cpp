#include "ServicesTestFixture.h"

#include <juce_events/juce_events.h>

namespace quorvane::test
{
namespace
{

using BackgroundRequestsTest = ServicesTest;

juce::URL addressOn(int port, const juce::String& path = "hook")
{
    return juce::URL("http://127.0.0.1:" + juce::String(port) + "/" + path);
}

// Runs one post on a request thread and hands its result to the message thread.
struct PostOutcome
{
    bool delivered = false;
    bool onMessageThread = false;
    services::HttpResult result;
    double elapsedMs = 0;
};

std::shared_ptr<PostOutcome> startPost(const juce::URL& address, const juce::String& body, int timeoutMs)
{
    auto outcome = std::make_shared<PostOutcome>();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    const bool launched = services::startBackgroundRequest(
        "test post",
        [outcome, address, body, timeoutMs, started](services::RequestContext& context)
        {
            const auto result = context.postJson(address, body, timeoutMs, 5);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

            juce::MessageManager::callAsync(
                [outcome, result, elapsed]
                {
                    outcome->delivered = true;
                    outcome->onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                    outcome->result = result;
                    outcome->elapsedMs = elapsed;
                });
        });

    EXPECT_TRUE(launched);
    return outcome;
}

TEST_F(BackgroundRequestsTest, PostDeliversStatusAndBodyToTheMessageThread)
{
    LoopbackHttpServer server;
    server.queueStatuses({201});
    const auto text = juce::String::fromUTF8("{\"content\": \"caf\xc3\xa9\"}");

    const auto outcome = startPost(addressOn(server.port()), text, 5000);
    ASSERT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 5000));

    EXPECT_TRUE(outcome->onMessageThread);
    EXPECT_TRUE(outcome->result.connected);
    EXPECT_EQ(outcome->result.status, 201);
    EXPECT_TRUE(outcome->result.succeeded());

    const auto request = server.requests().at(0);
    EXPECT_EQ(request.path, "/hook");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body.getSize(), text.getNumBytesAsUTF8());
    EXPECT_EQ(request.bodyText(), text);
}

TEST_F(BackgroundRequestsTest, RefusedConnectionFailsAtOnce)
{
    const auto outcome = startPost(addressOn(LoopbackHttpServer::refusingPort()), "{}", 8000);
    ASSERT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 5000));

    EXPECT_FALSE(outcome->result.succeeded());
    EXPECT_EQ(outcome->result.status, 0);
    EXPECT_LT(outcome->elapsedMs, 3000.0);
}

TEST_F(BackgroundRequestsTest, SilentServerTimesOut)
{
    LoopbackHttpServer server;
    server.setStalling(true);

    const auto outcome = startPost(addressOn(server.port()), "{}", 1000);
    ASSERT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 8000));

    EXPECT_FALSE(outcome->result.succeeded());
    EXPECT_GE(outcome->elapsedMs, 900.0);
    EXPECT_EQ(server.requestCount(), 1u);
    server.setStalling(false);
}

TEST_F(BackgroundRequestsTest, StoppingCancelsAWaitingRequestAndJoinsItsThread)
{
    LoopbackHttpServer server;
    server.setStalling(true);
    const auto outcome = startPost(addressOn(server.port()), "{}", 8000);
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    EXPECT_EQ(services::runningBackgroundRequests(), 1);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE(services::stopBackgroundRequests(3000));
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT(took, 2500.0);
    EXPECT_EQ(services::runningBackgroundRequests(), 0);

    // The cancelled request still reports, as a failure.
    ASSERT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 1000));
    EXPECT_FALSE(outcome->result.succeeded());
    server.setStalling(false);
}

TEST_F(BackgroundRequestsTest, FinishedThreadsAreNotCountedAsRunning)
{
    LoopbackHttpServer server;
    std::vector<std::shared_ptr<PostOutcome>> outcomes;

    for (int i = 0; i < 3; ++i)
        outcomes.push_back(startPost(addressOn(server.port()), "{}", 5000));

    ASSERT_TRUE(pumpMessagesUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->delivered; }); },
        8000));
    ASSERT_TRUE(pumpMessagesUntil([] { return services::runningBackgroundRequests() == 0; }, 1000));

    for (const auto& outcome : outcomes)
        EXPECT_TRUE(outcome->result.succeeded());
}

} // namespace
} // namespace quorvane::test

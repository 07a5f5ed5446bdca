#include "ServicesTestFixture.h"

#include <juce_events/juce_events.h>

#include <optional>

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
    // Needs no atomic and no lock: the callback that sets it and the test that polls it run on the
    // same thread, so the other fields are filled by the time the test looks again.
    bool delivered = false;
    bool onMessageThread = false;
    services::HttpResult result;
    // Covers the thread start and the post, but not the wait for the message thread.
    double elapsedMs = 0;
};

// Returns at once with an empty outcome; the caller has to pump messages until delivered turns
// true before it reads any other field.
std::shared_ptr<PostOutcome> startPost(const juce::URL& address, const juce::String& body, int timeoutMs)
{
    auto outcome = std::make_shared<PostOutcome>();
    const auto started = juce::Time::getMillisecondCounterHiRes();

    const bool launched = services::startBackgroundRequest(
        "test post",
        [outcome, address, body, timeoutMs, started](services::RequestContext& context)
        {
            // Blocks this request thread until an answer, a failure or the timeout. The result
            // lives on this thread's stack, so the callback below takes a copy of it.
            const auto result = context.postJson(address, body, timeoutMs, 5);
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - started;

            // Writing the outcome from here directly would race with the test that polls it;
            // queueing the write keeps every access after the launch on the message thread.
            juce::MessageManager::callAsync(
                [outcome, result, elapsed]
                {
                    outcome->delivered = true;
                    outcome->onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                    outcome->result = result;
                    outcome->elapsedMs = elapsed;
                });
        });

    // An ASSERT cannot be used in a function that returns a value. After a failed launch the
    // caller's wait simply runs out.
    EXPECT_TRUE(launched);
    return outcome;
}

TEST_F(BackgroundRequestsTest, PostDeliversStatusAndBodyToTheMessageThread)
{
    LoopbackHttpServer server;
    server.queueStatuses({201});
    // The accented letter is one character but two bytes, so this text has 19 characters and 20
    // bytes. A length counted in characters would drop the closing brace from the body.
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

// The wait of 5000 ms is shorter than the post's own timeout of 8000 ms, so a refusal that sat out
// the timeout would already fail at the wait. Status 0 means that no HTTP answer came at all.
TEST_F(BackgroundRequestsTest, RefusedConnectionFailsAtOnce)
{
    const auto outcome = startPost(addressOn(LoopbackHttpServer::refusingPort()), "{}", 8000);
    ASSERT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 5000));

    EXPECT_FALSE(outcome->result.succeeded());
    EXPECT_EQ(outcome->result.status, 0);
    EXPECT_LT(outcome->elapsedMs, 3000.0);
}

// The server takes the request and withholds its answer, so only the post's timeout of 1000 ms can
// end it. The lower bound of 900 leaves some slack for timers, and the single request shows that a
// timed-out post is not sent again.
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
    // Stopping before the server has the request could catch a thread that has not connected yet;
    // waiting here makes sure the cancellation meets a post that hangs on its answer.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    EXPECT_EQ(services::runningBackgroundRequests(), 1);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Blocks this thread while the request thread ends. The post alone would go on for 8000 ms, so
    // returning within 2500 ms proves that it was interrupted rather than waited out.
    EXPECT_TRUE(services::stopBackgroundRequests(3000));
    const auto took = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT(took, 2500.0);
    // Read without pumping messages first: the count must already be zero when the stop call
    // returns.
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

    // The posts are started without waiting in between, so their threads may overlap.
    for (int i = 0; i < 3; ++i)
        outcomes.push_back(startPost(addressOn(server.port()), "{}", 5000));

    ASSERT_TRUE(pumpMessagesUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->delivered; }); },
        8000));
    // The callback is queued from inside the request body, so a result can arrive while its thread
    // is still winding down. The count is therefore awaited and not read at once.
    ASSERT_TRUE(pumpMessagesUntil([] { return services::runningBackgroundRequests() == 0; }, 1000));

    for (const auto& outcome : outcomes)
        EXPECT_TRUE(outcome->result.succeeded());
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

// Runs one GET on a request thread and waits for its result on the message thread.
services::HttpResult getOn(const juce::URL& address, size_t maxBytes = 100000, int redirects = 5)
{
    // The optional tells "nothing delivered yet" from a delivered failure, which a plain result
    // could not do.
    auto outcome = std::make_shared<std::optional<services::HttpResult>>();
    EXPECT_TRUE(services::startBackgroundRequest(
        "test get",
        [outcome, address, maxBytes, redirects](services::RequestContext& context)
        {
            auto result = context.get(address, 5000, redirects, maxBytes);
            juce::MessageManager::callAsync([outcome, result] { *outcome = result; });
        }));
    // Longer than the 5000 ms given to the GET, so that a request which times out still comes back
    // as a result and not as a failed wait.
    EXPECT_TRUE(pumpMessagesUntil([&] { return outcome->has_value(); }, 10000));
    // After a failed wait this gives a default result, where value() would throw and hide the
    // failure recorded above.
    return outcome->value_or(services::HttpResult{});
}

// Blocking form of startPost for tests that only look at the result. If the wait runs out, the
// caller gets a default result beside the recorded failure.
services::HttpResult postOn(const juce::URL& address, const juce::String& body)
{
    const auto outcome = startPost(address, body, 5000);
    EXPECT_TRUE(pumpMessagesUntil([&] { return outcome->delivered; }, 10000));
    return outcome->result;
}

juce::String bodyOf(const services::HttpResult& result)
{
    return result.body.toString();
}

// From an https address a redirect may change the path and the port, but must stay on https and on
// the very same host, compared without regard to case; a subdomain counts as another host. From
// the http test address, scheme, host and port must all stay the same.
TEST(RedirectRuleTest, OnlyTheFirstAddressesOwnHostOverHttpsOrTheSameTestOrigin)
{
    struct Case
    {
        const char* first;
        const char* current;
        // As a server would send it: absolute, without a scheme, or relative to current.
        const char* location;
        const char* expected; // empty: refused
    };
    const Case cases[] = {
        {"https://svc.example/news.json", "https://svc.example/news.json", "https://svc.example/v2/news.json",
         "https://svc.example/v2/news.json"},
        {"https://svc.example/a", "https://svc.example/a", "/b?x=1", "https://svc.example/b?x=1"},
        {"https://svc.example/dir/a", "https://svc.example/dir/a", "b", "https://svc.example/dir/b"},
        {"https://svc.example/a", "https://svc.example/a", "//svc.example/c", "https://svc.example/c"},
        {"https://svc.example/a", "https://svc.example/a", "https://SVC.example:8443/c",
         "https://SVC.example:8443/c"},
        {"https://svc.example/a", "https://svc.example/a", "http://svc.example/a", ""},
        {"https://svc.example/a", "https://svc.example/a", "https://evil.example/a", ""},
        {"https://svc.example/a", "https://svc.example/a", "https://cdn.svc.example/a", ""},
        {"https://svc.example/a", "https://svc.example/a", "https://svc.example@evil.example/a", ""},
        {"https://svc.example/a", "https://svc.example/a", "https://svc.example:x@evil.example/", ""},
        {"https://svc.example/a", "https://svc.example/a", "//evil.example/a", ""},
        {"https://svc.example/a", "https://svc.example/a", "", ""},
        {"https://svc.example/a", "https://svc.example/a", "ftp://svc.example/a", ""},
        {"http://127.0.0.1:4000/a", "http://127.0.0.1:4000/a", "/b", "http://127.0.0.1:4000/b"},
        {"http://127.0.0.1:4000/a", "http://127.0.0.1:4000/a", "http://127.0.0.1:4001/b", ""},
        {"http://127.0.0.1:4000/a", "http://127.0.0.1:4000/a", "https://127.0.0.1:4000/b", ""},
        {"http://127.0.0.1:4000/a", "http://127.0.0.1:4000/a", "http://localhost:4000/b", ""},
    };

    // A refusal is an empty optional, turned into "" here so that the table can hold it as a plain
    // string.
    for (const auto& c : cases)
        EXPECT_EQ(services::redirectTarget(c.first, c.current, c.location).value_or(""),
                  juce::String(c.expected))
            << c.location;
}

// Five hops, each with another redirect status, and locations given as a rooted path, a relative
// path with a query and a full address. Together with the final page that makes six requests.
TEST_F(BackgroundRequestsTest, GetFollowsRedirectsOnItsOwnOriginAndReadsTheBody)
{
    LoopbackHttpServer server;
    server.setAnswer("/a", LoopbackAnswer::redirect(301, "/b"));
    server.setAnswer("/b", LoopbackAnswer::redirect(302, "c?x=1"));
    server.setAnswer("/c?x=1", LoopbackAnswer::redirect(303, server.baseUrl() + "d"));
    server.setAnswer("/d", LoopbackAnswer::redirect(307, "/e"));
    server.setAnswer("/e", LoopbackAnswer::redirect(308, "/f"));
    server.setAnswer("/f", LoopbackAnswer::text(200, "hello"));

    const auto result = getOn(addressOn(server.port(), "a"));

    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(bodyOf(result), "hello");
    EXPECT_FALSE(result.bodyCut);
    // Must stop the test when it fails, since at(5) below throws if there are fewer requests.
    ASSERT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(server.requests().at(5).method, "GET");
}

TEST_F(BackgroundRequestsTest, AtMostFiveRedirectsAreFollowed)
{
    LoopbackHttpServer server;

    // Builds the chain /r0 to /r1 and so on up to /r5 to /r6, six redirects in all.
    for (int i = 0; i < 6; ++i)
        server.setAnswer("/r" + juce::String(i), LoopbackAnswer::redirect(302, "/r" + juce::String(i + 1)));

    server.setAnswer("/r6", LoopbackAnswer::text(200, "end"));
    // Overrides the last link, so the first GET meets exactly five redirects, /r0 to /r4, and ends
    // on a page.
    server.setAnswer("/r5", LoopbackAnswer::text(200, "end"));

    const auto five = getOn(addressOn(server.port(), "r0"));
    EXPECT_TRUE(five.succeeded());
    EXPECT_EQ(bodyOf(five), "end");

    // Puts the sixth redirect back. The GET now stops at /r5 and returns that 302 with an empty
    // body.
    server.setAnswer("/r5", LoopbackAnswer::redirect(302, "/r6"));
    const auto six = getOn(addressOn(server.port(), "r0"));
    EXPECT_FALSE(six.succeeded());
    EXPECT_EQ(six.status, 302);
    EXPECT_TRUE(six.body.isEmpty());
    // Both runs ask for /r0 to /r5, six requests each; a GET that went one step too far would add
    // /r6 and make thirteen.
    EXPECT_EQ(server.requestCount(), 6u + 6u);
}

TEST_F(BackgroundRequestsTest, RedirectToAnotherServerIsNotFollowed)
{
    LoopbackHttpServer server;
    LoopbackHttpServer other;
    other.setAnswer("/x", LoopbackAnswer::text(200, "elsewhere"));

    // The other server differs from the first only in its port, and is named with http, without a
    // scheme and with https.
    for (const auto& location : {other.baseUrl() + "x", "//127.0.0.1:" + juce::String(other.port()) + "/x",
                                 "https://127.0.0.1:" + juce::String(other.port()) + "/x"})
    {
        server.setAnswer("/a", LoopbackAnswer::redirect(302, location));
        // 307 is a status on which a post is sent again when the target is allowed, so a failure
        // here comes from the target and not from the status.
        server.setAnswer("/hook", LoopbackAnswer::redirect(307, location));

        const auto got = getOn(addressOn(server.port(), "a"));
        EXPECT_FALSE(got.succeeded()) << location;
        EXPECT_TRUE(got.body.isEmpty()) << location;
        EXPECT_FALSE(postOn(addressOn(server.port()), "{}").succeeded()) << location;
    }

    // Gives a stray request time to reach the other server before its count is read.
    juce::Thread::sleep(50);
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(BackgroundRequestsTest, PostIsRepostedOnlyOnTemporaryAndPermanentRedirects)
{
    for (const int status : {301, 302, 303, 307, 308})
    {
        // A new server for each status, so that the request counts start from zero.
        LoopbackHttpServer server;
        server.setAnswer("/hook", LoopbackAnswer::redirect(status, "/moved"));
        server.setAnswer("/moved", LoopbackAnswer::text(200, {}));
        const bool reposts = status == 307 || status == 308;

        const auto result = postOn(addressOn(server.port()), "{\"k\": 1}");

        EXPECT_EQ(result.succeeded(), reposts) << status;
        // A redirect that is not followed leaves its own status in the result, such as 302, so the
        // caller can tell it from a lost connection.
        EXPECT_EQ(result.status, reposts ? 200 : status) << status;
        ASSERT_EQ(server.requestCount(), reposts ? 2u : 1u) << status;

        if (reposts)
        {
            const auto second = server.requests().at(1);
            EXPECT_EQ(second.method, "POST");
            EXPECT_EQ(second.path, "/moved");
            EXPECT_EQ(second.header("Content-Type"), "application/json");
            EXPECT_EQ(second.bodyText(), "{\"k\": 1}");
        }
    }
}

TEST_F(BackgroundRequestsTest, GetStopsReadingAtItsByteLimit)
{
    LoopbackHttpServer server;
    LoopbackAnswer endless;
    endless.endless = true;
    // 80000 is no multiple of this 4096-byte body (19 times 4096 is 77824), so a limit applied in
    // whole blocks would miss the exact size expected below.
    endless.body.setSize(4096);
    endless.body.fillWith('x');
    server.setAnswer("/endless", endless);
    server.setAnswer("/short", LoopbackAnswer::text(200, juce::String::repeatedString("y", 1000)));

    const auto cut = getOn(addressOn(server.port(), "endless"), 80000);
    // Reaching the limit is no failure: the request succeeds, and bodyCut is what tells the caller
    // that more was to come.
    EXPECT_TRUE(cut.succeeded());
    EXPECT_EQ(cut.body.getSize(), 80000u);
    EXPECT_TRUE(cut.bodyCut);

    const auto whole = getOn(addressOn(server.port(), "short"), 80000);
    EXPECT_EQ(whole.body.getSize(), 1000u);
    EXPECT_FALSE(whole.bodyCut);

    // The body is exactly as long as the limit and must not lose its last byte.
    const auto exact = getOn(addressOn(server.port(), "short"), 1000);
    EXPECT_EQ(exact.body.getSize(), 1000u);
}

} // namespace
} // namespace quorvane::test

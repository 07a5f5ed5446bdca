#include "ServicesTestFixture.h"

#include "services/BetaFeedback.h"

#include <juce_events/juce_events.h>

namespace quorvane::test
{
namespace
{

// Stands for the secret part of a real webhook address.
const juce::String token = "T0pS3cretWebhookToken_abc123";

// Every log line of the process while it exists.
class CapturingLogger : public juce::Logger
{
public:
    // JUCE does not take ownership of a logger set this way, so the earlier one stays valid and
    // the destructor must put it back before this object goes away.
    CapturingLogger() : previous(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger(previous); }

    void logMessage(const juce::String& message) override { lines.add(message); }

    juce::StringArray lines;

private:
    juce::Logger* previous;
};

// Beta feedback posted to a webhook on a real HTTP server on 127.0.0.1.
class BetaFeedbackTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // A fatal failure here keeps the test body from running against a server that is not
        // there.
        ASSERT_TRUE(server.isListening());
        useWebhook(server.baseUrl() + "api/webhooks/42/" + token);
    }

    // The address goes into the JSON as it is, so it must hold no quotes or backslashes.
    static void useWebhook(const juce::String& address)
    {
        writeConfig("{\"feedbackWebhook\": \"" + address + "\"}");
    }

    struct Answers
    {
        // A list and not a flag, so that a repeated answer shows: {true, true} differs from the
        // expected {true}.
        std::vector<bool> results;
        // Starts as true because each answer is ANDed into it; one callback on another thread
        // leaves it false for good.
        bool onMessageThread = true;
    };

    // Posts and waits for the answer, and a little longer for a second one that must not come.
    std::shared_ptr<Answers> post(const juce::String& message)
    {
        auto answers = std::make_shared<Answers>();
        postBetaFeedback(message,
                         [answers](bool ok)
                         {
                             answers->results.push_back(ok);
                             answers->onMessageThread &= juce::MessageManager::existsAndIsCurrentThread();
                         });
        EXPECT_TRUE(answers->results.empty()); // never inside the call
        EXPECT_TRUE(pumpMessagesUntil([&] { return !answers->results.empty(); }, 15000));
        pumpMessagesFor(30);
        return answers;
    }

    // The index counts the server's requests since the test began, and at() throws when there are
    // fewer.
    juce::var postedJson(std::size_t index = 0) const
    {
        return juce::JSON::parse(server.requests().at(index).bodyText());
    }

    LoopbackHttpServer server;
};

TEST_F(BetaFeedbackTest, PostsOneJsonLineWithContentAndSenderName)
{
    const juce::String message = "**ana**  \ntoo loud\n\n`QUORVANE 0.7.256 | Linux | Unknown | preset: INIT`";
    server.setAnswer("/api/webhooks/42/" + token, LoopbackAnswer::text(204, {}));

    const auto answers = post(message);

    EXPECT_EQ(answers->results, std::vector<bool>{true});
    EXPECT_TRUE(answers->onMessageThread);
    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    // Compared without printing: a failure message must not show the webhook's token either.
    EXPECT_TRUE(request.path == "/api/webhooks/42/" + token) << "the post went to another path";
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // The line breaks of the message must arrive as the two characters \n, which keeps the body on
    // one line. The comparison is on raw text, so key order and spacing count too.
    EXPECT_EQ(request.bodyText(),
              "{\"content\": \"**ana**  \\ntoo loud\\n\\n`QUORVANE 0.7.256 | Linux | Unknown | "
              "preset: INIT`\", \"username\": \"QUORVANE beta\"}");
}

// The limit is 1990 characters, not bytes: 2500 accented letters of two bytes each come down to
// 1990 letters, or 3980 bytes. A cut at 1990 bytes would leave only 995.
TEST_F(BetaFeedbackTest, LongMessagesAreCutInCharactersAndEscapedTextArrivesIntact)
{
    const auto accented = juce::String::fromUTF8("\xc3\xa9");
    const auto cases = {
        std::make_pair(juce::String::repeatedString(accented, 2500),
                       juce::String::repeatedString(accented, 1990)),
        std::make_pair(
            juce::String("say \"hi\" \\ back\\slash\r\nnext\tline") + juce::String::charToString(7),
            juce::String("say \"hi\" \\ back\\slash\r\nnext\tline") + juce::String::charToString(7)),
    };
    std::size_t index = 0;

    for (const auto& [sent, arrives] : cases)
    {
        server.setStatus(200);
        EXPECT_EQ(post(sent)->results, std::vector<bool>{true});
        // Each post makes one request, so the running index picks the one that belongs to this
        // case.
        const auto content = postedJson(index++)["content"].toString();
        EXPECT_EQ(content.length(), arrives.length());
        EXPECT_EQ(content, arrives);
    }

    // JSON has no \a escape, so a bell character written that way would make the body invalid.
    // Request 1 is the second case, which ends with that character.
    EXPECT_FALSE(server.requests().at(1).bodyText().contains("\\a"));
}

TEST_F(BetaFeedbackTest, OnlyTwoHundredsCountAsSentAndEachPostAnswersOnce)
{
    const std::pair<int, bool> cases[] = {{200, true}, {204, true}, {299, true}, {404, false}, {500, false}};

    for (const auto& [status, ok] : cases)
    {
        // One status for one post, so each case gets its own answer.
        server.queueStatuses({status});
        const auto answers = post("hi");
        EXPECT_EQ(answers->results, std::vector<bool>{ok}) << status;
        EXPECT_TRUE(answers->onMessageThread);
    }
}

// Many clients repeat a redirected POST as a GET on 301, 302 and 303. Since /ok answers 200, such
// a GET would report feedback as sent although its text was dropped.
TEST_F(BetaFeedbackTest, RedirectedPostIsNotTurnedIntoASuccessfulGet)
{
    LoopbackHttpServer other;

    for (const int status : {301, 302, 303})
    {
        server.setAnswer("/api/webhooks/42/" + token, LoopbackAnswer::redirect(status, "/ok"));
        server.setAnswer("/ok", LoopbackAnswer::text(200, "fine"));
        const auto before = server.requestCount();

        EXPECT_EQ(post("hi")->results, std::vector<bool>{false}) << status;
        EXPECT_EQ(server.requestCount(), before + 1) << status;
    }

    // 307 keeps the method, so here it is the foreign target alone that stops the post; the 308
    // below stays on the same server and is followed.
    server.setAnswer("/api/webhooks/42/" + token, LoopbackAnswer::redirect(307, other.baseUrl() + "steal"));
    EXPECT_EQ(post("hi")->results, std::vector<bool>{false});
    EXPECT_EQ(other.requestCount(), 0u);

    server.setAnswer("/api/webhooks/42/" + token, LoopbackAnswer::redirect(308, "/ok"));
    EXPECT_EQ(post("hi")->results, std::vector<bool>{true});
    EXPECT_EQ(server.requests().back().method, "POST");
    EXPECT_EQ(server.requests().back().path, "/ok");
}

TEST_F(BetaFeedbackTest, RefusedConnectionOrNoWebhookAnswersFalseOnce)
{
    useWebhook("http://127.0.0.1:" + juce::String(LoopbackHttpServer::refusingPort()) + "/hook/" + token);
    EXPECT_EQ(post("hi")->results, std::vector<bool>{false});

    // The first config names no webhook, the second one with plain http on a host that is not the
    // local machine. Both must still answer later and on the message thread, never inside the
    // call.
    for (const auto* config : {"{}", "{\"feedbackWebhook\": \"http://chat.example/hook\"}"})
    {
        writeConfig(config);
        const auto answers = post("hi");
        EXPECT_EQ(answers->results, std::vector<bool>{false}) << config;
        EXPECT_TRUE(answers->onMessageThread);
    }

    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BetaFeedbackTest, EmptyCallbackStillPosts)
{
    postBetaFeedback("hi", nullptr);
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    // After the request thread has ended, its completion may still be queued. The pumping below
    // lets it run inside this test, where calling an empty std::function would throw.
    ASSERT_TRUE(pumpMessagesUntil([] { return services::runningBackgroundRequests() == 0; }, 5000));
    pumpMessagesFor(20);
}

TEST_F(BetaFeedbackTest, WebhookTokenNeverReachesTheLog)
{
    // Has to exist before the first post. The four posts then cover a success, a server error, a
    // redirect whose location repeats the token, and a refused connection.
    CapturingLogger log;
    server.queueStatuses({200, 500});
    post("one");
    post("two");
    server.setAnswer("/api/webhooks/42/" + token, LoopbackAnswer::redirect(302, "/x/" + token));
    post("three");
    useWebhook("http://127.0.0.1:" + juce::String(LoopbackHttpServer::refusingPort()) + "/hook/" + token);
    post("four");

    // The message leaves out the line itself, which would otherwise print the token it complains
    // about.
    for (const auto& line : log.lines)
        EXPECT_FALSE(line.contains(token)) << "a log line holds the token";
}

} // namespace
} // namespace quorvane::test

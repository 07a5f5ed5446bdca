#include "ServicesTestFixture.h"

#include "services/NewsFeed.h"
#include "services/ServiceLifetime.h"

namespace quorvane::test
{
namespace
{

const juce::String domain = "svc.example";

TEST(NewsVersionTest, ThreeNumericPartsThatFit)
{
    const std::pair<const char*, int> cases[] = {
        {"0.7.256", 70256},
        {"  v0.7.256 ", 70256},
        {"V0.7.256.9", 70256},
        {"vV1.2.3", 1020003},
        {"0.7", 0},
        {"0.7.x", 0},
        {"", 0},
        {"beta", 0},
        {"0..256", 0},
        {"0.7.-1", 0},
        {"0.7. 256", 0},
        {"0.6.9999", 69999},
        {"0.6.10000", 0},
        {"0.6.20000", 0},
        {"0.9999.0", 99990000},
        {"0.10000.0", 0},
        {"2146.0.0", 2146000000},
        {"2147.0.0", 0},
        {"99999999999.0.0", 0},
        {"0.0.99999999999999", 0},
        {"2146.9999.9999", 0}, // does not fit an int
    };

    for (const auto& [text, number] : cases)
        EXPECT_EQ(news::versionNumber(text), number) << text;

    EXPECT_LT(news::versionNumber("0.6.9999"), news::versionNumber("0.7.256"));
}

TEST(NewsTrustTest, HttpsToTheServiceHostOrBelowItOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://svc.example/news/1", true},
        {"HTTPS://SVC.example/x", true},
        {"https://svc.example", true},
        {"https://svc.example:443/x", true},
        {"https://svc.example?x=1", true},
        {"https://svc.example#top", true},
        {"https://blog.svc.example/post", true},
        {"https://a.b.svc.example/", true},
        {"http://svc.example/", false},
        {"https://svc.example.evil.example/", false},
        {"https://evilsvc.example/", false},
        {"https://svc.example:x@evil.example/", false},
        {"https://svc.example@evil.example/", false},
        {"https://user@svc.example/", false},
        {"https://evil.example\\.svc.example/", false},
        {"https://evil.example%2f.svc.example/", false},
        {"https://svc.example:0/", false},
        {"https://svc.example:65536/", false},
        {"https://svc.example:/", false},
        {"https://svc.example:65535/", true},
        {"https://svc..example/", false},
        {"https://.svc.example/", false},
        {"https://svc.example./", false},
        {"https://sv_c.example/", false},
        {"https:///svc.example/", false},
        {"https://svc.example/a b", false},
        {"https://svc.example/\"x", false},
        {"https://svc.example/`id`", false},
        {"https://svc.example/%zz", false},
        {"https://svc.example/%41", true},
        {"https://svc.example/$(id)';x", true},
        {"javascript://svc.example/", false},
        {"", false},
    };

    for (const auto& [url, trusted] : cases)
        EXPECT_EQ(news::isTrustedUrl(url, domain), trusted) << url;

    EXPECT_FALSE(news::isTrustedUrl(juce::String::fromUTF8("https://svc.example/\xc3\xa9"), domain));
    EXPECT_FALSE(news::isTrustedUrl("https://svc.example/", ""));
}

juce::String feedWith(const juce::String& items, const juce::String& latest = {})
{
    return "{" + (latest.isEmpty() ? juce::String() : "\"latest\": " + latest + ", ") + "\"items\": [" +
           items + "]}";
}

TEST(NewsParseTest, FirstCompleteTrustedEntryWins)
{
    const auto item = news::parseFeed(
        feedWith("{\"id\": \"a\", \"title\": \"Plain\", \"url\": \"http://svc.example/a\"},"
                 "{\"id\": \"\", \"title\": \"No id\", \"url\": \"https://svc.example/b\"},"
                 "{\"id\": \"c\", \"title\": \"  \", \"url\": \"https://svc.example/c\"},"
                 "{\"id\": \" d \", \"title\": \" Drop " +
                 juce::String::repeatedString("x", 80) +
                 "\", \"url\": \" https://svc.example/d \", \"color\": \"#ff8800\", \"size\": \" Large \", "
                 "\"loud\": \"TRUE\"},"
                 "{\"id\": \"e\", \"title\": \"Later\", \"url\": \"https://svc.example/e\"}"),
        domain);

    EXPECT_EQ(item.id, "d");
    EXPECT_EQ(item.title, "Drop " + juce::String::repeatedString("x", 55));
    EXPECT_EQ(item.url, "https://svc.example/d");
    EXPECT_EQ(item.colour.argb, 0xffff8800u);
    EXPECT_TRUE(item.big);
    EXPECT_TRUE(item.loud);
}

TEST(NewsParseTest, ColourSizeAndLoudness)
{
    struct Case
    {
        const char* fields;
        juce::uint32 colour;
        bool big;
        bool loud;
    };
    const Case cases[] = {
        {"\"color\": \"#ff8800\"", 0xffff8800, false, false},
        {"\"color\": \"80ff8800\"", 0xffff8800, false, false},
        {"\"color\": \"##ff8800\"", 0xffff8800, false, false},
        {"\"color\": \"f80\"", 0, false, false},
        {"\"color\": \"gg8800\"", 0, false, false},
        {"\"color\": \"ff88001\"", 0, false, false},
        {"\"size\": \"big\"", 0, true, false},
        {"\"size\": \"HUGE\"", 0, true, false},
        {"\"size\": \"small\"", 0, false, false},
        {"\"loud\": true", 0, false, true},
        {"\"loud\": false", 0, false, false},
        {"\"loud\": \"1\"", 0, false, true},
        {"\"loud\": 1", 0, false, true},
        {"\"loud\": \" true \"", 0, false, true},
        {"\"loud\": \"yes\"", 0, false, false},
    };

    for (const auto& c : cases)
    {
        const auto item =
            news::parseFeed(feedWith("{\"id\": \"n\", \"title\": \"T\", \"url\": \"https://svc.example/\", " +
                                     juce::String(c.fields) + "}"),
                            domain);
        ASSERT_EQ(item.id, "n") << c.fields;
        EXPECT_EQ(item.colour.argb, c.colour) << c.fields;
        EXPECT_EQ(item.big, c.big) << c.fields;
        EXPECT_EQ(item.loud, c.loud) << c.fields;
    }
}

TEST(NewsParseTest, LatestReleaseNeedsAVersionAndATrustedLink)
{
    const auto notes = "[\"one\", \"  \", \"three\", \"four\", \"five\", \"six\", \" seven " +
                       juce::String::repeatedString("z", 80) + "\", \"eight\"]";
    const auto good = news::parseFeed(
        feedWith({}, "{\"version\": \" 0.8.0 \", \"url\": \"https://svc.example/get\", \"title\": \"New\", "
                     "\"notes\": " +
                         notes + "}"),
        domain);

    EXPECT_TRUE(good.id.isEmpty());
    EXPECT_EQ(good.latestVersion, "0.8.0");
    EXPECT_EQ(good.latestUrl, "https://svc.example/get");
    EXPECT_EQ(good.latestTitle, "New");
    ASSERT_EQ(good.latestNotes.size(), 6);
    EXPECT_EQ(good.latestNotes[0], "one");
    EXPECT_EQ(good.latestNotes[1], "three");
    EXPECT_EQ(good.latestNotes[5], ("seven " + juce::String::repeatedString("z", 80)).substring(0, 70));

    for (const auto* latest :
         {"{\"version\": \"beta\", \"url\": \"https://svc.example/get\", \"title\": \"T\", "
          "\"notes\": [\"n\"]}",
          "{\"version\": \"0.8.0\", \"url\": \"https://evil.example/get\", \"title\": \"T\", "
          "\"notes\": [\"n\"]}",
          "\"0.8.0\""})
    {
        const auto item = news::parseFeed(feedWith({}, latest), domain);
        EXPECT_TRUE(item.latestVersion.isEmpty()) << latest;
        EXPECT_TRUE(item.latestTitle.isEmpty()) << latest;
        EXPECT_TRUE(item.latestUrl.isEmpty()) << latest;
        EXPECT_TRUE(item.latestNotes.isEmpty()) << latest;
    }

    const auto both =
        news::parseFeed(feedWith("{\"id\": \"n\", \"title\": \"T\", \"url\": \"https://svc.example/\"}",
                                 "{\"version\": \"v1.0.0\", \"url\": \"https://svc.example/get\"}"),
                        domain);
    EXPECT_EQ(both.id, "n");
    EXPECT_EQ(both.latestVersion, "v1.0.0");

    for (const auto* junk : {"", "[]", "not json", "{\"items\": 3}"})
        EXPECT_TRUE(news::parseFeed(junk, domain).id.isEmpty()) << junk;
}

// The feed fetched from a real HTTP server on 127.0.0.1 (whose host is the service domain).
class NewsFetchTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        news::releaseFeed();
        useService(server);
    }

    void TearDown() override
    {
        server.setStalling(false);
        ServicesTest::TearDown();
        news::releaseFeed();
    }

    void serveFeed(const juce::String& json)
    {
        server.setAnswer("/news.json", LoopbackAnswer::text(200, json));
    }

    static juce::String goodFeed()
    {
        return feedWith("{\"id\": \"n1\", \"title\": \"Hello\", \"url\": \"https://127.0.0.1/n1\"}",
                        "{\"version\": \"0.8.0\", \"url\": \"https://127.0.0.1/get\"}");
    }

    std::size_t feedRequests() const
    {
        std::size_t n = 0;

        for (const auto& r : server.requests())
            n += r.path == "/news.json" ? 1 : 0;

        return n;
    }

    LoopbackHttpServer server;
};

TEST_F(NewsFetchTest, OneDownloadAnswersEveryoneInOrderAndLaterCallersAtOnce)
{
    serveFeed(goodFeed());
    std::vector<juce::String> calls;

    for (const auto* who : {"editor", "pill 1", "pill 2"})
        news::fetch([&calls, who](const news::Item& item)
                    { calls.push_back(juce::String(who) + ":" + item.id); });

    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(pumpMessagesUntil([&] { return calls.size() == 3; }, 8000));
    EXPECT_EQ(calls, (std::vector<juce::String>{"editor:n1", "pill 1:n1", "pill 2:n1"}));

    news::fetch([&calls](const news::Item& item) { calls.push_back("late:" + item.latestVersion); });
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back(), "late:0.8.0");

    pumpMessagesFor(50);
    EXPECT_EQ(feedRequests(), 1u);
    const auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/news.json");
    EXPECT_FALSE(request.hasHeader("Content-Type"));
}

TEST_F(NewsFetchTest, EveryFailureGivesTheEmptyItemOnceAndIsCached)
{
    LoopbackAnswer endless;
    endless.endless = true;
    endless.body.setSize(4096);
    endless.body.fillWith(' ');
    const auto padded = goodFeed().dropLastCharacters(1) + juce::String::repeatedString(" ", 20000) + "}";

    const std::pair<const char*, std::optional<LoopbackAnswer>> cases[] = {
        {"404", LoopbackAnswer::text(404, goodFeed())},
        {"500", LoopbackAnswer::text(500, goodFeed())},
        {"204", LoopbackAnswer::text(204, {})},
        {"junk", LoopbackAnswer::text(200, "<html>not json</html>")},
        {"over 20,000 characters", LoopbackAnswer::text(200, padded)},
        {"endless", endless},
        {"redirect elsewhere", LoopbackAnswer::redirect(302, "https://evil.example/news.json")},
        {"refused", std::nullopt},
    };

    for (const auto& [name, answer] : cases)
    {
        news::releaseFeed();

        if (answer.has_value())
        {
            useService(server);
            server.setAnswer("/news.json", *answer);
        }
        else
            writeConfig("{\"serviceBase\": \"http://127.0.0.1:" +
                        juce::String(LoopbackHttpServer::refusingPort()) + "/\"}");

        const auto before = feedRequests();
        int calls = 0;
        news::Item got;
        got.id = "unset";
        news::fetch(
            [&](const news::Item& item)
            {
                ++calls;
                got = item;
            });

        ASSERT_TRUE(pumpMessagesUntil([&] { return calls > 0; }, 10000)) << name;
        EXPECT_TRUE(got.id.isEmpty()) << name;
        EXPECT_TRUE(got.latestVersion.isEmpty()) << name;

        news::fetch([&](const news::Item&) { ++calls; });
        pumpMessagesFor(30);
        EXPECT_EQ(calls, 2) << name;
        EXPECT_EQ(feedRequests(), before + (answer.has_value() ? 1u : 0u)) << name;
    }

    EXPECT_LT(server.endlessBytesSent(), (std::size_t)64 * 1024 * 1024);
}

TEST_F(NewsFetchTest, FeedJustUnderTheLimitIsRead)
{
    const auto padded = goodFeed().dropLastCharacters(1) +
                        juce::String::repeatedString(" ", 20000 - goodFeed().length()) + "}";
    ASSERT_EQ(padded.length(), 20000);
    serveFeed(padded);
    news::Item got;

    news::fetch([&](const news::Item& item) { got = item; });

    ASSERT_TRUE(pumpMessagesUntil([&] { return got.id.isNotEmpty(); }, 8000));
    EXPECT_EQ(got.id, "n1");
}

TEST_F(NewsFetchTest, WithoutAServiceTheEmptyItemIsCachedAtOnce)
{
    configFile().deleteFile();
    int calls = 0;

    news::fetch([&](const news::Item& item) { calls += item.id.isEmpty() ? 1 : 100; });
    EXPECT_EQ(calls, 1);

    useService(server);
    news::fetch([&](const news::Item&) { ++calls; });
    EXPECT_EQ(calls, 2);
    pumpMessagesFor(30);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NewsFetchTest, LocalTestFeedStandsInWhileItHasContent)
{
    const auto local = dataFolder().getChildFile("news-test.json");
    ASSERT_TRUE(dataFolder().createDirectory());
    ASSERT_TRUE(local.replaceWithText(
        feedWith("{\"id\": \"local\", \"title\": \"L\", \"url\": \"https://127.0.0.1/l\"}")));
    juce::String got;

    news::fetch([&](const news::Item& item) { got = item.id; });
    EXPECT_EQ(got, "local");

    news::releaseFeed();
    ASSERT_TRUE(local.replaceWithText(
        feedWith("{\"id\": \"x\", \"title\": \"L\", \"url\": \"https://evil.example/\"}")));
    serveFeed(goodFeed());
    got = "none";

    news::fetch([&](const news::Item& item) { got = item.id; });
    EXPECT_EQ(got, "none");
    ASSERT_TRUE(pumpMessagesUntil([&] { return got == "n1"; }, 8000));
}

TEST_F(NewsFetchTest, DownloadCancelledAtTeardownDeliversNothingAndALaterInstanceFetchesAgain)
{
    server.setStalling(true);
    int calls = 0;

    {
        const services::ServiceLifetime instance;
        news::fetch([&](const news::Item&) { ++calls; });
        ASSERT_TRUE(server.waitForRequests(1, 5000));
    }

    pumpMessagesFor(100);
    EXPECT_EQ(calls, 0);

    server.setStalling(false);
    serveFeed(goodFeed());
    juce::String got;
    news::fetch([&](const news::Item& item) { got = item.id; });
    ASSERT_TRUE(pumpMessagesUntil([&] { return got.isNotEmpty(); }, 8000));
    EXPECT_EQ(got, "n1");
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace quorvane::test

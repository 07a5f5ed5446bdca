/*
 * Feeds an editor from a loopback server and checks that one download serves all its users, and
 * that a failed one shows nothing and is not repeated. The fixture writes a configuration file
 * with the server's address and names it in an environment variable, which has to happen before an
 * editor opens. Each test sets the server's answer, opens an editor, pumps messages until the
 * answer has landed, opens another editor and then counts the requests.
 */
#include "EditorFixture.h"

#include "services/NewsFeed.h"
#include "support/LoopbackHttpServer.h"
#include "support/TemporaryHome.h"

namespace quorvane::test
{
namespace
{

// The editor, its news pill and its update card fed by a real feed from a server on 127.0.0.1.
class EditorNewsTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // The feed's cache outlives an editor, so one filled by an earlier test could answer here
        // without asking the server.
        news::releaseFeed();
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(config().replaceWithText("{\"serviceBase\": \"" + server.baseUrl() + "\"}"));
        setenv("QUORVANE_INSTALLATION_CONFIG", config().getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        // Requests are stopped before the feed is released, and the short pump lets messages
        // already posted run in between.
        services::stopBackgroundRequests(3000);
        pumpMessagesFor(5);
        news::releaseFeed();
        unsetenv("QUORVANE_INSTALLATION_CONFIG");
        config().deleteFile();
    }

    static juce::File config() { return temporaryHome().getChildFile("installation-editor-news.json"); }

    std::size_t feedRequests() const
    {
        std::size_t n = 0;

        for (const auto& r : server.requests())
            n += r.path == "/news.json" ? 1 : 0;

        return n;
    }

    LoopbackHttpServer server;
};

TEST_F(EditorNewsTest, OneDownloadFeedsPillAndCardOfEveryEditor)
{
    server.setAnswer(
        "/news.json",
        LoopbackAnswer::text(200, "{\"latest\": {\"version\": \"0.8.0\", \"url\": \"https://127.0.0.1/get\", "
                                  "\"notes\": [\"a\", \"b\", \"c\"]}, \"items\": [{\"id\": \"n1\", "
                                  "\"title\": \"Hello\", \"url\": \"https://127.0.0.1/n1\"}]}"));
    auto& e = open();
    EXPECT_FALSE(e.newsPill.isVisible());
    // A pill outside the editor shares the same download, as the request count at the end
    // confirms.
    NewsPill second;

    ASSERT_TRUE(pumpMessagesUntil([&] { return e.newsPill.isVisible() && second.isVisible(); }, 8000));
    EXPECT_EQ(e.newsPill.item.id, "n1");
    EXPECT_EQ(e.updateItem.latestVersion, "0.8.0");
    untilNextSecond();
    ASSERT_NE(e.updateNotice, nullptr);
    EXPECT_EQ(e.updateNotice->item.latestNotes.size(), 3);

    editor.reset();
    auto& again = open(); // answered at once from the cache
    EXPECT_TRUE(again.newsPill.isVisible());
    EXPECT_EQ(again.updateItem.latestVersion, "0.8.0");
    pumpMessagesFor(50);
    EXPECT_EQ(feedRequests(), 1u);
}

TEST_F(EditorNewsTest, FailedFeedKeepsPillAndCardHiddenAndIsNotFetchedAgain)
{
    server.setAnswer("/news.json", LoopbackAnswer::text(500, "{\"items\": []}"));
    auto& e = open();

    // Nothing becomes visible after a failure, so the settled flag is what tells that the answer
    // has arrived.
    ASSERT_TRUE(pumpMessagesUntil([&] { return e.updateSettled; }, 8000));
    untilNextSecond();
    EXPECT_FALSE(e.newsPill.isVisible());
    EXPECT_EQ(e.updateNotice, nullptr);

    editor.reset();
    auto& again = open();
    EXPECT_TRUE(again.updateSettled);
    EXPECT_FALSE(again.newsPill.isVisible());
    pumpMessagesFor(50);
    EXPECT_EQ(feedRequests(), 1u);
}

} // namespace
} // namespace quorvane::test

/*
 * Checks the pack catalogue in two stages: parsing of JSON text into packs, then fetching it from
 * a local test server. loadCatalogue either answers inside the call, when a catalogue is already
 * held or a local test file exists, or later while the test pumps messages. The held catalogue
 * outlives a single test, so the fixture releases it before and after each one, and tests release
 * it again to force a new load. Callbacks get a list and an obtained flag, which tells a
 * successful but empty catalogue from a failed download.
 */
#include "core/services/ServicesTestFixture.h"

#include "presets/packs/PackCatalogue.h"
#include "services/ServiceLifetime.h"

namespace quorvane::test
{
namespace
{

// Wraps entries in a whole catalogue. The extra "other" key shows that unknown keys do no harm.
juce::String catalogueOf(const juce::String& packs)
{
    return "{\"other\": 1, \"packs\": [" + packs + "]}";
}

TEST(PackCatalogueParseTest, EntriesAreKeptCutAndDefaultedAsPublished)
{
    // One entry and what becomes of it. When kept is false the remaining fields are not compared.
    struct Case
    {
        const char* entry;
        bool kept;
        int n;
        const char* name;
        juce::uint32 colour;
    };
    const Case cases[] = {
        {"{\"n\": 1, \"name\": \"One\"}", true, 1, "One", 0xffe3264f},
        {"{\"n\": 0, \"name\": \"Zero\"}", false, 0, "", 0},
        {"{\"n\": 256, \"name\": \"Big\"}", false, 0, "", 0},
        {"{\"n\": 255, \"name\": \"Top\"}", true, 255, "Top", 0xffe3264f},
        {"{\"name\": \"No number\"}", false, 0, "", 0},
        {"{\"n\": 3.9, \"name\": \"Three\"}", true, 3, "Three", 0xffe3264f},
        {"{\"n\": \"7\", \"name\": \"Text\"}", true, 7, "Text", 0xffe3264f},
        {"{\"n\": 1e308, \"name\": \"Huge\"}", false, 0, "", 0},
        {"{\"n\": -1e308, \"name\": \"Tiny\"}", false, 0, "", 0},
        {"{\"n\": 2, \"name\": \"   \"}", false, 0, "", 0},
        {"{\"n\": 2}", false, 0, "", 0},
        {"{\"n\": 2, \"name\": \"  "
         "abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij  \"}",
         true, 2, "abcdefghijabcdefghijabcdefghijabcdefghij", 0xffe3264f},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \"#00ff00\"}", true, 4, "G", 0xff00ff00},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \" 00ff00 \"}", true, 4, "G", 0xff00ff00},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \"##00#ff00\"}", true, 4, "G", 0xff00ff00},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \"#0f0\"}", true, 4, "G", 0xffe3264f},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \"#00ff0080\"}", true, 4, "G", 0xffe3264f},
        {"{\"n\": 4, \"name\": \"G\", \"color\": \"#00zz00\"}", true, 4, "G", 0xff000000},
        {"[1, 2]", false, 0, "", 0},
        {"\"text\"", false, 0, "", 0},
    };

    for (const auto& c : cases)
    {
        const auto packs = packs::parseCatalogue(catalogueOf(c.entry));
        // Must stop on failure, since packs[0] is read below.
        ASSERT_EQ(packs.size(), c.kept ? 1u : 0u) << c.entry;

        if (!c.kept)
            continue;

        EXPECT_EQ(packs[0].n, c.n) << c.entry;
        EXPECT_EQ(packs[0].name, juce::String(c.name)) << c.entry;
        EXPECT_EQ(packs[0].color.argb, c.colour) << c.entry;
    }
}

TEST(PackCatalogueParseTest, TextsPreviewsAndNames)
{
    // Ten characters longer than the 60 that a listed name may keep, so the cut is visible.
    const auto longName = juce::String::repeatedString("n", 70);
    const auto packs = packs::parseCatalogue(catalogueOf(
        "{\"n\": 9, \"id\": \"  deep-kit \", \"name\": \"Deep\", \"tag\": \" " +
        juce::String::repeatedString("t", 50) + "\", \"blurb\": \"" + juce::String::repeatedString("b", 170) +
        "\", \"count\": \"24\", \"preview\": [{\"name\": \"First\", \"moves\": \"0 2\", \"intensity\": 80}, "
        "{}, 3],"
        " \"names\": [\" spaced \", \"" +
        longName +
        "\", 12], \"extra\": true},"
        "{\"n\": 9, \"id\": \"deep-kit\", \"name\": \"Twin\"}"));

    ASSERT_EQ(packs.size(), 2u); // duplicates stay, in file order
    const auto& p = packs[0];
    EXPECT_EQ(p.id, "deep-kit");
    EXPECT_EQ(p.tag, juce::String::repeatedString("t", 40));
    EXPECT_EQ(p.blurb, juce::String::repeatedString("b", 160));
    EXPECT_EQ(p.count, 24);
    // Unlike id and tag, the listed names keep their spaces, and the number 12 is turned into
    // text.
    EXPECT_EQ(p.names, juce::StringArray(" spaced ", longName.substring(0, 60), "12"));

    // The empty object and the bare 3 count as previews too and are filled with defaults.
    ASSERT_EQ(p.previews.size(), 3u);
    EXPECT_EQ(p.previews[0].name, "First");
    EXPECT_EQ(p.previews[0].moves, "0 2");
    EXPECT_FLOAT_EQ(p.previews[0].intensity, 80.0f);
    EXPECT_EQ(p.previews[1].name, "PRESET");
    EXPECT_FLOAT_EQ(p.previews[1].intensity, 35.0f);
    EXPECT_FLOAT_EQ(p.previews[1].mix, 100.0f);
    for (const auto& preview : p.previews)
    {
        // Previews are filed under a category made from the pack's name, and their pack stays 0
        // although the pack's own number is 9.
        EXPECT_EQ(preview.category, "TRY: Deep");
        EXPECT_EQ(preview.pack, 0);
    }

    EXPECT_EQ(packs[1].name, "Twin");
    EXPECT_TRUE(packs[1].previews.empty());
    EXPECT_EQ(packs[1].color.argb, 0xffe3264fu);

    // Code points, not bytes, are counted.
    const auto accented = juce::String::fromUTF8("\xc3\xa9");
    // The accented letter takes two bytes in UTF-8, so a cut at 40 bytes would leave 20 letters
    // instead of 40.
    const auto cut = packs::parseCatalogue(
        catalogueOf("{\"n\": 1, \"name\": \"" + juce::String::repeatedString(accented, 45) + "\"}"));
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].name, juce::String::repeatedString(accented, 40));

    for (const auto* junk :
         {"", "not json", "[]", "{}", "{\"packs\": {}}", "{\"packs\": 3}", "{\"packs\": [1, 2"})
        EXPECT_TRUE(packs::parseCatalogue(junk).empty()) << junk;

    // Deep nesting is refused before the recursive reader sees it (it would exhaust the stack); a
    // bracket inside a string does not count, and ordinary depth is read.
    const auto deep =
        "{\"packs\": [{\"n\": 1, \"name\": \"A\", \"x\": " + juce::String::repeatedString("[", 1000000) +
        juce::String::repeatedString("]", 1000000) + "}]}";
    EXPECT_TRUE(packs::parseCatalogue(deep).empty());
    // The name holds an escaped quote between brackets. A depth count that took this quote for the
    // end of the string would count the braces after it. The 50 real levels are ordinary depth.
    const auto nested = "{\"packs\": [{\"n\": 1, \"name\": \"[[[[\\\"{{{{\", \"x\": " +
                        juce::String::repeatedString("[", 50) + juce::String::repeatedString("]", 50) + "}]}";
    const auto read = packs::parseCatalogue(nested);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "[[[[\"{{{{");
}

// The catalogue fetched from an HTTP server on 127.0.0.1.
class PackCatalogueFetchTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // Drops what an earlier test may have loaded, as it would be answered at once and the
        // server never asked.
        packs::releasePackCatalogue();
        useService(server);
    }

    void TearDown() override
    {
        // Comes first so that no answer is still held back during the teardown, even when a test
        // left early through a failed ASSERT.
        server.setStalling(false);
        ServicesTest::TearDown();
        packs::releasePackCatalogue();
    }

    void serve(const LoopbackAnswer& answer) { server.setAnswer("/packs.json", answer); }

    static juce::String good()
    {
        return catalogueOf("{\"n\": 1, \"name\": \"One\"}, {\"n\": 2, \"name\": \"Two\"}");
    }

    // Counts by path, so requests for anything else don't disturb the result.
    std::size_t catalogueRequests() const
    {
        std::size_t n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/packs.json" ? 1 : 0;
        return n;
    }

    // One callback as it arrived; who tells which request it belongs to, and so shows the order.
    struct Answer
    {
        juce::String who;
        std::vector<packs::Pack> packs;
        bool obtained = false;
    };

    // The callback holds a reference to answers, so that vector must outlive each pending request.
    // The list is copied, as the reference need not stay valid after the call.
    packs::CatalogueCallback recorder(std::vector<Answer>& answers, const juce::String& who)
    {
        return [&answers, who](const std::vector<packs::Pack>& list, bool obtained) {
            answers.push_back({who, list, obtained});
        };
    }

    LoopbackHttpServer server;
};

TEST_F(PackCatalogueFetchTest, OneSlowDownloadForEveryoneWaitingThenAnsweredAtOnce)
{
    server.setStalling(true);
    serve(LoopbackAnswer::text(200, good()));
    std::vector<Answer> answers;

    packs::loadCatalogue(recorder(answers, "first"));
    packs::loadCatalogue(recorder(answers, "second"));
    // Waiting for the request first makes the empty answers below meaningful: the download is
    // under way and held back, not merely unsent.
    ASSERT_TRUE(server.waitForRequests(1, 5000));
    pumpMessagesFor(50);
    EXPECT_TRUE(answers.empty());
    // The second call joined the running download instead of starting its own.
    EXPECT_EQ(catalogueRequests(), 1u);
    server.setStalling(false);

    ASSERT_TRUE(pumpMessagesUntil([&] { return answers.size() == 2; }, 8000));
    EXPECT_EQ(answers[0].who, "first");
    EXPECT_EQ(answers[1].who, "second");
    for (const auto& a : answers)
    {
        EXPECT_TRUE(a.obtained);
        ASSERT_EQ(a.packs.size(), 2u);
        EXPECT_EQ(a.packs[1].name, "Two");
    }

    packs::loadCatalogue(recorder(answers, "late"));
    ASSERT_EQ(answers.size(), 3u); // inside the call
    EXPECT_TRUE(answers[2].obtained);
    EXPECT_EQ(answers[2].packs.size(), 2u);
    // Gives a needless background download time to show itself before the count is checked again.
    pumpMessagesFor(30);
    EXPECT_EQ(catalogueRequests(), 1u);
    EXPECT_EQ(server.requests().at(0).method, "GET");
    EXPECT_FALSE(server.requests().at(0).hasHeader("Content-Type"));
}

TEST_F(PackCatalogueFetchTest, FailuresAreRetriedByTheNextRequestAndEmptySuccessIsKept)
{
    // A body of opening brackets that the server sends without end, in blocks of 65536 bytes.
    LoopbackAnswer endless;
    endless.endless = true;
    endless.body.setSize(65536);
    endless.body.fillWith('[');

    struct Case
    {
        const char* name;
        std::optional<LoopbackAnswer> answer;
        bool obtained;
    };
    // The 404 and 500 answers carry a good catalogue, so only the status can make them fail. An
    // answer of 200 counts as obtained even if its text can't be read. The case without an answer
    // stands for a refused connection.
    const Case cases[] = {
        {"404", LoopbackAnswer::text(404, good()), false},
        {"500", LoopbackAnswer::text(500, good()), false},
        {"redirect elsewhere", LoopbackAnswer::redirect(302, "https://evil.example/packs.json"), false},
        {"refused", std::nullopt, false},
        {"not json", LoopbackAnswer::text(200, "not json"), true},
        {"no packs", LoopbackAnswer::text(200, "{\"news\": []}"), true},
        {"endless", endless, true},
    };

    // Only a guard against a hang: reading the endless answer up to its cap is slow under the
    // sanitizers on a loaded machine.
    constexpr int answerWaitMs = 60000;
    for (const auto& c : cases)
    {
        // Each case needs an empty start, or a success from the case before would answer it.
        packs::releasePackCatalogue();

        if (c.answer.has_value())
        {
            useService(server);
            serve(*c.answer);
        }
        else
            writeConfig("{\"serviceBase\": \"http://127.0.0.1:" +
                        juce::String(LoopbackHttpServer::refusingPort()) + "/\"}");

        std::vector<Answer> answers;
        packs::loadCatalogue(recorder(answers, "one"));
        ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, answerWaitMs)) << c.name;
        EXPECT_EQ(answers[0].obtained, c.obtained) << c.name;
        EXPECT_TRUE(answers[0].packs.empty()) << c.name;

        // A failure downloads again; a success (even an empty one) answers at once.
        const auto before = server.requestCount();
        packs::loadCatalogue(recorder(answers, "two"));
        // Checked before any messages are pumped: a held catalogue has already answered, while a
        // failed one is still downloading.
        EXPECT_EQ(answers.size(), c.obtained ? 2u : 1u) << c.name;
        ASSERT_TRUE(pumpMessagesUntil([&] { return answers.size() == 2; }, answerWaitMs)) << c.name;
        pumpMessagesFor(20);
        // Only failures that came from the server add a request. For the refused port the count
        // stays the same although a retry does take place.
        EXPECT_EQ(server.requestCount(), before + (c.obtained || !c.answer.has_value() ? 0u : 1u)) << c.name;
    }

    // The endless answer was read up to its cap, not to the end of memory.
    EXPECT_LT(server.endlessBytesSent(), (std::size_t)64 * 1024 * 1024);
}

TEST_F(PackCatalogueFetchTest, CatalogueJustUnderTheCharacterLimitIsRead)
{
    // Takes off the closing brace so that padding can go in front of it. The length is then body +
    // (limit - body - 1) + 1, exactly the limit, and the brace is the last character.
    const auto body = good().dropLastCharacters(1);
    const auto padded =
        body + juce::String::repeatedString(" ", packs::maxCatalogueCharacters - body.length() - 1) + "}";
    ASSERT_EQ(padded.length(), packs::maxCatalogueCharacters);
    serve(LoopbackAnswer::text(200, padded));
    std::vector<Answer> answers;

    packs::loadCatalogue(recorder(answers, "one"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, 20000));
    EXPECT_EQ(answers[0].packs.size(), 2u);

    packs::releasePackCatalogue();
    // One more space in front makes the text one character too long, which pushes the closing
    // brace over the limit.
    serve(LoopbackAnswer::text(200, " " + padded));
    answers.clear();
    packs::loadCatalogue(recorder(answers, "one"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, 20000));
    EXPECT_TRUE(answers[0].obtained);
    EXPECT_TRUE(answers[0].packs.empty()); // cut before its closing brace
}

TEST_F(PackCatalogueFetchTest, LocalTestFileStandsInAndIsKeptThoughItChanges)
{
    const auto local = dataFolder().getChildFile("packs-test.json");
    ASSERT_TRUE(dataFolder().createDirectory());
    ASSERT_TRUE(local.replaceWithText(catalogueOf("{\"n\": 5, \"name\": \"Local\"}")));
    serve(LoopbackAnswer::text(200, good()));
    std::vector<Answer> answers;

    packs::loadCatalogue(recorder(answers, "one"));
    // Answered inside the call, with no message pumping, because the file is read directly.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].obtained);
    ASSERT_EQ(answers[0].packs.size(), 1u);
    EXPECT_EQ(answers[0].packs[0].name, "Local");

    // Neither the changed text nor the deletion below may show, since the first load is kept until
    // it is released.
    ASSERT_TRUE(local.replaceWithText(catalogueOf("{\"n\": 5, \"name\": \"Changed\"}")));
    packs::loadCatalogue(recorder(answers, "two"));
    ASSERT_TRUE(local.deleteFile());
    packs::loadCatalogue(recorder(answers, "three"));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1].packs[0].name, "Local");
    EXPECT_EQ(answers[2].packs[0].name, "Local");

    // An empty test file is a loaded, empty catalogue; a folder of that name is no test file.
    packs::releasePackCatalogue();
    ASSERT_TRUE(local.replaceWithText(""));
    packs::loadCatalogue(recorder(answers, "empty"));
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(answers[3].obtained);
    EXPECT_TRUE(answers[3].packs.empty());

    pumpMessagesFor(30);
    // While the test file was in use, even when empty, the server was not asked at all.
    EXPECT_EQ(server.requestCount(), 0u);

    packs::releasePackCatalogue();
    ASSERT_TRUE(local.deleteFile());
    ASSERT_TRUE(local.createDirectory());
    packs::loadCatalogue(recorder(answers, "folder"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return answers.size() == 5; }, 8000));
    EXPECT_EQ(answers[4].packs.size(), 2u);
}

TEST_F(PackCatalogueFetchTest, CallbackThatAsksAgainAfterAFailureStartsANewDownload)
{
    serve(LoopbackAnswer::text(503, {}));
    std::vector<Answer> answers;

    // Asks again from inside the failure callback. By then the failed download must no longer
    // count as running, or the inner request would join it and never be answered or inherit its
    // failure.
    packs::loadCatalogue(
        [&](const std::vector<packs::Pack>& list, bool obtained)
        {
            answers.push_back({"outer", list, obtained});
            // The good answer is set before the inner request, so the new download can't meet the
            // 503 again.
            serve(LoopbackAnswer::text(200, good()));
            packs::loadCatalogue(recorder(answers, "inner"));
        });

    ASSERT_TRUE(pumpMessagesUntil([&] { return answers.size() == 2; }, 8000));
    EXPECT_FALSE(answers[0].obtained);
    EXPECT_TRUE(answers[1].obtained);
    EXPECT_EQ(answers[1].packs.size(), 2u);
    EXPECT_EQ(catalogueRequests(), 2u);
}

TEST_F(PackCatalogueFetchTest, DownloadCancelledAtTeardownDeliversNothingAndALaterRequestDownloads)
{
    server.setStalling(true);
    int calls = 0;

    {
        // The end of this block destroys the lifetime object and cancels the download. The wait
        // inside the block makes sure that the request has reached the server by then.
        const services::ServiceLifetime instance;
        packs::loadCatalogue([&](const std::vector<packs::Pack>&, bool) { ++calls; });
        ASSERT_TRUE(server.waitForRequests(1, 5000));
    }

    // Leaves time for a delivery that was already on its way, so a count of 0 means it was really
    // dropped.
    pumpMessagesFor(100);
    EXPECT_EQ(calls, 0);

    server.setStalling(false);
    serve(LoopbackAnswer::text(200, good()));
    std::vector<Answer> answers;
    packs::loadCatalogue(recorder(answers, "later"));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !answers.empty(); }, 8000));
    EXPECT_EQ(answers[0].packs.size(), 2u);
    // Checked once more, because the later download must not revive the cancelled callback.
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace quorvane::test

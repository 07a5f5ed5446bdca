/*
 * Checks the guard in front of JUCE's JSON parser, which recurses for each nested level and can
 * run out of stack on deep text. Text that is too deep or unbalanced gives a void value; accepted
 * text must give what JUCE alone gives. The first tests call the guard directly, and the last one
 * sends such text through the catalogue, news, config and queue readers, which must each return
 * their empty result.
 */
#include "services/input/GuardedJson.h"
#include "ServicesTestFixture.h"
#include "presets/packs/PackCatalogue.h"
#include "services/InstallationConfig.h"
#include "services/NewsFeed.h"
#include "services/UsageQueueFile.h"
#include "support/HostileText.h"

namespace quorvane::test
{
namespace
{

juce::String text(const std::string& s)
{
    return juce::String::fromUTF8(s.data(), (int)s.size());
}

// A depth of 3 gives "[[[]]]".
juce::String nested(int depth)
{
    return text(repeated("[", depth) + repeated("]", depth));
}

// A single-quoted string of "]" walks a naive bracket count down, so that the "[" after it seem shallow.
juce::String hiddenByASingleQuotedString(const std::string& before, int depth, const std::string& after)
{
    // With "[" before, depth 3 and "]" after, this gives "[']]]', [[[]]]]". A count that ignores
    // single quotes goes from 1 to -2 and back up to 1, while the real depth is 4.
    return text(before + "'" + repeated("]", depth) + "', " + repeated("[", depth) + repeated("]", depth) +
                after);
}

TEST(GuardedJson, ReadsWhatJuceReadsUpToTheDepthLimit)
{
    const juce::String texts[] = {
        "{\"a\": [1, 2, {\"b\": \"x\"}], \"c\": true}",
        "['single \\' quoted ] [ [', \"double \\\" quoted ] } {\"]",
        "{\"s\": \"\\u005b\\\\\", \"t\": '\\\\'}",
        nested(services::maxJsonNesting),
    };

    for (const auto& t : texts)
    {
        SCOPED_TRACE(t.substring(0, 60));
        const auto guarded = services::parseGuardedJson(t);
        // Checked first, since two void values would also compare as equal text below.
        EXPECT_FALSE(guarded.isVoid());
        EXPECT_EQ(juce::JSON::toString(guarded), juce::JSON::toString(juce::JSON::parse(t)));
    }
}

TEST(GuardedJson, RefusesDeepOrUnbalancedText)
{
    // The first entry is just one level too deep, which together with the accepted text above pins
    // the limit exactly.
    const juce::String texts[] = {
        nested(services::maxJsonNesting + 1),
        nested(jsonStackBreakingDepth),
        hiddenByASingleQuotedString("[", jsonStackBreakingDepth, "]"),
        text("[\"" + repeated("]", 100) + "\", " + repeated("[", 100) + repeated("]", 100) + "]"),
        // Closing more than was opened would let a count start below zero.
        text("[]" + repeated("]", 100) + repeated("[", 150)),
        "['never closed",
    };

    for (const auto& t : texts)
        EXPECT_TRUE(services::parseGuardedJson(t).isVoid()) << t.substring(0, 60);
}

using GuardedJsonReadersTest = ServicesTest;

// Every reader of outside JSON goes through the guard; each text would exhaust the reading thread's
// stack without it.
TEST_F(GuardedJsonReadersTest, HostileTextGivesEachReaderItsEmptyResult)
{
    const auto catalogue = hiddenByASingleQuotedString("{\"packs\": [{\"n\": 1, \"name\": \"A\", \"x\": [",
                                                       jsonStackBreakingDepth, "]}]}");
    // Keeps the length out of play, so that the empty result comes from the nesting.
    ASSERT_LT(catalogue.length(), 2000000);
    EXPECT_TRUE(packs::parseCatalogue(catalogue).empty());
    EXPECT_TRUE(packs::parseCatalogue("{\"packs\": [{\"n\": 1, \"name\": \"A\", \"x\": " +
                                      nested(jsonStackBreakingDepth) + "}]}")
                    .empty());

    const auto feed =
        "{\"items\": [{\"id\": \"n\", \"title\": \"T\", \"url\": \"https://svc.example/\", \"x\": " +
        nested(jsonStackBreakingDepth) + "}]}";
    EXPECT_TRUE(news::parseFeed(feed, "svc.example").id.isEmpty());

    EXPECT_FALSE(
        services::InstallationConfig::fromJson(
            "{\"serviceBase\": \"https://svc.example/\", \"x\": " + nested(jsonStackBreakingDepth) + "}")
            .serviceUrl("news.json")
            .has_value());

    // The queue file is read up to 400,000 characters.
    const int queueDepth = 120000;
    const juce::String queues[] = {
        nested(queueDepth),
        hiddenByASingleQuotedString("[[1, \"a\", \"\", \"s\"], [", queueDepth, "]]"),
    };
    // The folder has to exist before the queue file can be written into it.
    ASSERT_TRUE(dataFolder().createDirectory().wasOk());
    for (const auto& queue : queues)
    {
        // The second text needs three brackets for each level, so a depth of 120000 makes a little
        // over 360000 characters and stays under the limit.
        ASSERT_LT(queue.length(), 400000);
        ASSERT_TRUE(usage::queueFile().replaceWithText(queue));
        EXPECT_EQ(usage::readQueueFile(usage::queueFile()).size(), 0);
    }
}

} // namespace
} // namespace quorvane::test

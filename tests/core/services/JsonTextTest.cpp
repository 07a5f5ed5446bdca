#include "services/JsonText.h"
#include "services/UsageBatch.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
namespace
{

juce::var object(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto o = std::make_unique<juce::DynamicObject>();

    for (const auto& [name, value] : members)
        o->setProperty(name, value);

    return juce::var(o.release());
}

TEST(JsonTextTest, EveryCharacterIsWrittenAsValidJsonInJucesOneLineLayout)
{
    // U+0007 and U+001F are control characters; JSON knows only \u escapes for the first.
    const auto text =
        juce::String::fromUTF8("q\" b\\ n\n t\t bell\x07 us\x1f e\xc3\xa9 \xf0\x9f\x8e\xb5 a\\a");
    const auto written =
        services::toJsonLine(object({{"content", text}, {"n", 3}, {"list", juce::Array<juce::var>{1, "x"}}}));

    EXPECT_EQ(written, "{\"content\": \"q\\\" b\\\\ n\\n t\\t bell\\u0007 us\\u001f e\\u00e9 \\ud83c\\udfb5 "
                       "a\\\\a\", \"n\": 3, \"list\": [1, \"x\"]}");
    // JUCE's reader takes the escapes back (it does not join the emoji's surrogate pair).
    const auto withoutEmoji = juce::String::fromUTF8("q\" b\\ n\n t\t bell\x07 us\x1f e\xc3\xa9");
    EXPECT_EQ(juce::JSON::parse(services::toJsonLine(object({{"c", withoutEmoji}})))["c"].toString(),
              withoutEmoji);
}

TEST(JsonTextTest, WithoutBellCharactersTheOutputIsJucesOwn)
{
    const auto value = object({{"a", "plain \\a text"}, {"b", juce::Array<juce::var>{}}, {"c", object({})}});
    EXPECT_EQ(services::toJsonLine(value), juce::JSON::toString(value, true));
}

} // namespace
} // namespace quorvane::test

namespace quorvane::test
{
namespace
{

TEST(JsonTextTest, UsageBatchWritesBellCharactersAsUnicodeEscapes)
{
    juce::Array<usage::Event> events;
    events.add(usage::makeEvent(1700000000, "click", juce::String::charToString(7) + "x", "0badcafe"));

    const auto body = usage::batchBody("0123456789abcdef", "0.7.256", "Linux", "Unknown", events);

    EXPECT_TRUE(body.contains("[1700000000, \"click\", \"\\u0007x\", \"0badcafe\"]")) << body;
    EXPECT_FALSE(body.contains("\\a"));
}

} // namespace
} // namespace quorvane::test

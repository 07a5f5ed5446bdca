/*
 * Checks the guard that decides whether XML text may reach JUCE's reader: accepted text must give
 * the same tree as JUCE alone, refused text gives null. Most cases go through parsed(), which
 * passes a pointer and a length, so the text may hold zero bytes and broken UTF-8; one test takes
 * the route through a file. Refusals are paired with accepted text just inside the limit where
 * there is one, so that a guard which refuses too much fails as well.
 */
#include "services/input/GuardedXml.h"
#include "services/input/Utf8Check.h"
#include "support/HostileText.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane::test
{
namespace
{

constexpr std::size_t limit = 1 << 20;

std::unique_ptr<juce::XmlElement> parsed(const std::string& text, std::size_t maxBytes = limit)
{
    return services::parseGuardedXml(text.data(), text.size(), maxBytes);
}

TEST(GuardedXml, DocumentsOfOurKindParseAsJuceParsesThem)
{
    const std::string documents[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUORVANE_SETTINGS tour_done=\"1\"\r\n"
        "                   news_seen=\"n1\"/>\r\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS moves=\"0 4 1\" preset=\"R&amp;B "
        "&lt;&gt;&quot;&apos;\" "
        "vox=\"a=1;b=2\"><PARAM id=\"mix\" value=\"40.0\"/><PARAM id='out' value='0'/></PARAMS>",
        "<P name=\"X&#13;&#10;K &#x1F600; caf\xc3\xa9\"/>",
        "<!-- a comment with <b> & <!DOCTYPE in it --><R a=\"1\"><?pi stuff?><![CDATA[<x>&y;]]>text &gt; "
        "more</R>",
        "<R\ta = \"1\"\nb='2'></R>",
    };

    for (const auto& document : documents)
    {
        SCOPED_TRACE(document);
        const auto guarded = parsed(document);
        const auto plain = juce::parseXML(juce::String::fromUTF8(document.data(), (int)document.size()));
        ASSERT_NE(guarded, nullptr);
        ASSERT_NE(plain, nullptr);
        // The false makes the order of attributes count too.
        EXPECT_TRUE(guarded->isEquivalentTo(plain.get(), false));
    }
}

TEST(GuardedXml, NestingUpToTheLimitPassesAndOneMoreIsRefused)
{
    // The innermost "<a/>" is a level of its own: a depth of 3 gives "<a><a><a/></a></a>".
    const auto nested = [](int depth)
    { return repeated("<a>", depth - 1) + "<a/>" + repeated("</a>", depth - 1); };

    EXPECT_NE(parsed(nested(services::maxXmlNesting)), nullptr);
    EXPECT_EQ(parsed(nested(services::maxXmlNesting + 1)), nullptr);
}

// Each would crash, hang or mislead JUCE's reader; several would slip past a scan that counted "<" and
// "</" naively, since JUCE reads them with another nesting than they seem to have.
TEST(GuardedXml, HostileTextIsRefused)
{
    // Opens 50000 levels and closes none, in 150000 bytes. That is far below the byte limit, so
    // the size is not what gets these cases refused.
    const std::string deepInside = repeated("<a>", 50000);
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"deep nesting", deeplyNestedXml("<R>", "</R>")},
        {"entity loop", entityLoopXml("R")},
        {"plain DOCTYPE", "<!DOCTYPE R><R/>"},
        {"external entity", "<!DOCTYPE R [<!ENTITY x SYSTEM \"/etc/passwd\">]><R a=\"&x;\"/>"},
        {"declaration inside", "<R><!ENTITY x \"y\"></R>"},
        // JUCE reads an unknown "&name;" as the name's text and parses it again as markup.
        {"unknown entity", "<R a=\"&x;\"/>"},
        {"reparsed entity", "<R>" + repeated("<a>&</a>;", 50000) + "</R>"},
        {"entity without end", "<R a=\"&amp\"/>"},
        {"character zero", "<R a=\"&#0;\"/>"},
        {"surrogate character", "<R a=\"&#xD800;\"/>"},
        {"character past Unicode", "<R a=\"&#x110000;\"/>"},
        // JUCE ends a tag at a stray quote, so what looks quoted is read as markup.
        {"stray quote", "<R \"" + deepInside + "\">"},
        {"unquoted value", "<R a=1>" + deepInside},
        {"non-ASCII name", "<R\xc3\xa9 b=\"" + deepInside + "\">"},
        // JUCE skips a comment inside a tag as white space, "/>" in it included.
        {"comment in tag", "<R>" + repeated("<a<!--/>-->>", 50000) + "</R>"},
        {"space before name", "< R/>"},
        {"closing more than opened", "<R></R></R>"},
        {"unterminated comment", "<R><!-- </R>"},
        {"unterminated tag", "<R a=\"1\""},
        {"empty", ""},
    };

    // The short label identifies a failing case, as the text itself can be hundreds of kilobytes
    // long.
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), nullptr) << c.what;
}

// JUCE's reading of an attribute is quadratic in its references: a megabyte of junk with a reference
// every twenty characters takes it seconds, a long value with a few references none. And an element's
// attributes are each found by a search through those before.
TEST(GuardedXml, WorkJuceWouldDoInQuadraticTimeIsRefused)
{
    const auto valueOf = [](const std::string& piece, int times)
    { return "<R a=\"" + repeated(piece, times) + "\"/>"; };

    // 20 bytes repeated 50000 times make 1000000, still under the limit of 1048576, so it is the
    // number of references that counts here. The next value is about as long but has only ten of
    // them and passes.
    EXPECT_EQ(parsed(valueOf("&amp;" + std::string(15, 'x'), 50000)), nullptr);
    EXPECT_NE(parsed(valueOf("&amp;" + std::string(100000, 'x'), 10)), nullptr);
    EXPECT_NE(parsed(valueOf("&lt;", 1000)), nullptr);

    // The names a0, a1 and so on all differ, so no element is refused for a repeated attribute.
    const auto attributes = [](int count)
    {
        std::string text = "<R";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"1\"";
        return text + "/>";
    };
    EXPECT_NE(parsed(attributes(1024)), nullptr);
    EXPECT_EQ(parsed(attributes(1025)), nullptr);
}

TEST(GuardedXml, MalformedUtf8IsRefusedAndTheTextEndsAtAZeroByte)
{
    // The entry \xe2\x82, for one, stops a byte short of a three-byte character. None holds a zero
    // byte, so strlen below gives the full length.
    const char* bad[] = {"\x30\xa3\xa6", "\xc2\x80\xbb\xa6", "\xc0\xaf", "\xed\xa0\x80",
                         "\xe2\x82",     "\xf4\x90\x80\x80", "\xff"};

    for (const auto* bytes : bad)
    {
        EXPECT_FALSE(services::isStrictUtf8(bytes, std::strlen(bytes))) << bytes;
        // Tried inside an attribute and as element text, since a check in only one of the two
        // places would let the other through.
        EXPECT_EQ(parsed(std::string("<R a=\"") + bytes + "\"/>"), nullptr) << bytes;
        EXPECT_EQ(parsed(std::string("<R>") + bytes + "</R>"), nullptr) << bytes;
    }

    // The explicit length of 13 keeps the zero byte and the two bytes after it, where a plain
    // literal would end at the zero. Those two would make the text invalid if they were read.
    const std::string withZero("<R a=\"1\"/>\0\xff<", 13);
    const auto root = parsed(withZero);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getStringAttribute("a"), "1");
}

// The document is 109 bytes long: a limit of 109 still accepts it, 108 does not.
TEST(GuardedXml, TextPastTheLimitIsRefused)
{
    const std::string document = "<R a=\"" + std::string(100, 'x') + "\"/>";

    EXPECT_NE(parsed(document, document.size()), nullptr);
    EXPECT_EQ(parsed(document, document.size() - 1), nullptr);
}

TEST(GuardedXml, FilesAreReadUpToTheLimitWithTheirByteOrderMarks)
{
    const auto file = temporaryHome().getChildFile("guarded.xml");
    const auto write = [&file](const void* data, size_t size)
    { ASSERT_TRUE(file.replaceWithData(data, size)); };

    const std::string utf8 = "\xef\xbb\xbf<R a=\"caf\xc3\xa9\"/>";
    write(utf8.data(), utf8.size());
    auto root = services::parseGuardedXmlFile(file, limit);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getStringAttribute("a"), juce::String::fromUTF8("caf\xc3\xa9"));

    const char16_t utf16[] = u"\xfeff<R a=\"1\"/>";
    // Leaves out the terminating zero unit, which is not part of the text.
    write(utf16, sizeof(utf16) - sizeof(char16_t));
    root = services::parseGuardedXmlFile(file, limit);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getStringAttribute("a"), "1");

    write(utf8.data(), utf8.size());
    // The limit counts the bytes in the file, byte order mark included: this one has 17, and a
    // limit of 16 refuses it.
    EXPECT_EQ(services::parseGuardedXmlFile(file, utf8.size() - 1), nullptr);
    EXPECT_EQ(services::parseGuardedXmlFile(file.getSiblingFile("missing.xml"), limit), nullptr);
    file.deleteFile();
}

TEST(Utf8Check, RepairReplacesEachBadByteAndKeepsTheRest)
{
    // The literal is split because b is a hex digit and would otherwise be read as part of \xa3.
    const std::string damaged = "a\xa3"
                                "b\xc3\xa9\xe2\x82";

    // The stray \xa3 gives one replacement character and the unfinished \xe2\x82 gives two, one
    // for each byte, while the complete accented letter between them is kept.
    EXPECT_EQ(services::utf8WithReplacements(damaged.data(), damaged.size()),
              juce::String::fromUTF8("a\xef\xbf\xbd"
                                     "b\xc3\xa9\xef\xbf\xbd\xef\xbf\xbd"));
}

} // namespace
} // namespace quorvane::test

/*
 * Reads the root element's start tag leniently, for settings text the normal parser refuses.
 * salvageSettings turns the bytes into readable UTF-8 and hands them to a StartTagReader, whose
 * single cursor only moves forward: past whatever precedes the root to its name, then attribute by
 * attribute. The first thing that is no complete attribute ends the reading, and the attributes
 * before it are kept. Child elements and text after the start tag are not looked at.
 */
#include "SettingsSalvage.h"

#include "input/Utf8Check.h"

#include <algorithm>
#include <cstring>

namespace quorvane::settings
{

namespace
{

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// Bytes of 0x80 and above fall in no range here, whether char is signed or not, so a name ends at
// its first non-ASCII letter.
bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class StartTagReader
{
public:
    StartTagReader(const char* begin, const char* endOfText) : p(begin), end(endOfText) {}

    std::unique_ptr<juce::XmlElement> read()
    {
        if (!findRootStart())
            return nullptr;

        const auto tag = name();
        auto root = std::make_unique<juce::XmlElement>(
            juce::XmlElement::isValidXmlName(tag) ? tag : juce::String("QUORVANE_SETTINGS"));

        for (;;)
        {
            skipSpace();
            const auto key = name();

            // Empty at the closing '>' or '/', at the end of the text and at any other character a
            // name cannot hold; all of them end the tag.
            if (key.isEmpty())
                break;

            skipSpace();
            if (p == end || *p != '=')
                break;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                break;

            const char quote = *p++;
            // Only the same quote closes the value, so '<', '>' and line breaks inside it stay
            // part of the text. Without a closing quote this attribute is dropped.
            const auto* close = std::find(p, end, quote);
            if (close == end)
                break;

            // The first of two attributes of one name is the one a reader finds.
            if (juce::XmlElement::isValidXmlName(key) && !root->hasAttribute(key))
                root->setAttribute(key, decoded(p, close));

            p = close + 1;
        }

        return root;
    }

private:
    bool at(const char* literal) const
    {
        const auto length = std::strlen(literal);
        return (std::size_t)(end - p) >= length && std::memcmp(p, literal, length) == 0;
    }

    bool skipPast(const char* literal)
    {
        // Without the literal the cursor goes to the end, so after an unclosed comment or
        // declaration findRootStart finds no root.
        const auto length = std::strlen(literal);
        const auto* found = std::search(p, end, literal, literal + length);
        p = found == end ? end : found + length;
        return found != end;
    }

    // Skips the declaration, comments and a DOCTYPE (with nested brackets) before the first start tag.
    bool findRootStart()
    {
        for (;;)
        {
            p = std::find(p, end, '<');

            // The branches below look at p[1], so two characters must remain.
            if (end - p < 2)
                return false;

            // Comments are tested before other "<!" markup, because a bracket inside a comment
            // would upset the count below.
            if (at("<?"))
                skipPast("?>");
            else if (at("<!--"))
                skipPast("-->");
            else if (p[1] == '!')
            {
                // Counts brackets until they balance: for <!DOCTYPE a [<!ELEMENT b ANY>]> the
                // count runs 1, 2, 1, 0.
                for (int open = 0; p < end;)
                {
                    const char c = *p++;
                    open += c == '<' ? 1 : c == '>' ? -1 : 0;
                    if (open == 0)
                        break;
                }
            }
            else if (isNameStart(p[1]))
            {
                ++p;
                return true;
            }
            else
                ++p;
        }
    }

    // Does not insist on a start character: a key such as 1a is read whole and its value passed
    // over, so the attributes after it are still reached. read() checks the name before using it.
    juce::String name()
    {
        const auto* start = p;
        while (p < end && isNameChar(*p))
            ++p;
        return juce::String::fromUTF8(start, (int)(p - start));
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    // The predefined and numeric references are read; anything else that starts with "&" stays text.
    static juce::String decoded(const char* from, const char* to)
    {
        juce::String value;
        // Marks the start of the text not yet copied. For a&amp;b the loop copies a, appends '&'
        // and moves run to b, which the last flush adds.
        const auto* run = from;

        const auto flush = [&](const char* upTo) { value += juce::String::fromUTF8(run, (int)(upTo - run)); };

        for (const auto* q = from; q < to;)
        {
            if (*q != '&')
            {
                ++q;
                continue;
            }

            // The semicolon must come within 12 bytes of the '&'. That is room for the longest
            // code point, &#x10ffff;, and limits numbers to 8 hexadecimal or 9 decimal digits,
            // which fit 32 bits.
            const auto* limit = to - q > 12 ? q + 12 : to;
            const auto* semicolon = std::find(q, limit, ';');
            const auto reference = juce::String::fromUTF8(q + 1, (int)(semicolon - q - 1));
            juce::juce_wchar c = 0;

            if (semicolon != limit)
            {
                if (reference == "amp")
                    c = '&';
                else if (reference == "lt")
                    c = '<';
                else if (reference == "gt")
                    c = '>';
                else if (reference == "quot")
                    c = '"';
                else if (reference == "apos")
                    c = '\'';
                else if (reference.startsWith("#x") && reference.length() > 2 &&
                         reference.substring(2).containsOnly("0123456789abcdefABCDEF"))
                    c = (juce::juce_wchar)reference.substring(2).getHexValue32();
                else if (reference.startsWith("#") && reference.length() > 1 &&
                         reference.substring(1).containsOnly("0123456789"))
                    c = (juce::juce_wchar)reference.substring(1).getIntValue();
            }

            // Still 0 when no reference was recognised. The '&' then stays in the run as plain
            // text, and so do references to zero, to surrogates and to values past U+10FFFF.
            if (c <= 0 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            {
                ++q;
                continue;
            }

            flush(q);
            value += juce::String::charToString(c);
            // Going on after the semicolon keeps text from being decoded twice: &amp;lt; becomes
            // &lt; and not '<'.
            q = semicolon + 1;
            run = q;
        }

        flush(to);
        return value;
    }

    const char* p;
    const char* const end;
};

} // namespace

std::unique_ptr<juce::XmlElement> salvageSettings(const juce::MemoryBlock& content)
{
    const auto text =
        services::utf8WithReplacements(static_cast<const char*>(content.getData()), content.getSize());
    // The reader holds bare pointers into text, so text must live until read() returns; the
    // element holds its own copies.
    const auto* begin = text.toRawUTF8();
    return StartTagReader(begin, begin + text.getNumBytesAsUTF8()).read();
}

} // namespace quorvane::settings

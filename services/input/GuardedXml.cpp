#include "GuardedXml.h"

#include "Utf8Check.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace quorvane::services
{

namespace
{

// JUCE's reader grows an attribute's text by exactly what each piece between references needs, so
// reading a value costs about its length times its references: a megabyte with a reference every few
// characters takes seconds. Our values carry a few references at most, or none in a long one.
constexpr std::uint64_t maxAttributeReadingCost = (std::uint64_t)1 << 28;

// Each attribute is found by a search through those before it, in JUCE's reader and its value tree.
constexpr int maxAttributesPerElement = 1024;

bool isNameChar(char c)
{
    // Exactly the ASCII characters JUCE's reader takes in names. Other characters end a JUCE name
    // where this scan could not follow, so they are refused.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hex && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One pass over the text that follows its markup the way JUCE's reader does and refuses wherever the
// two could part: the depth it counts is then never below JUCE's recursion depth.
class MarkupScan
{
public:
    MarkupScan(const char* begin, const char* endOfText) : p(begin), end(endOfText) {}

    bool accepts()
    {
        while (p < end)
        {
            if (*p == '&')
            {
                if (!entity())
                    return false;
            }
            else if (*p == '<')
            {
                if (!markup())
                    return false;
            }
            else
                ++p;
        }

        return true;
    }

private:
    bool at(const char* literal) const
    {
        const auto length = std::strlen(literal);
        return (std::size_t)(end - p) >= length && std::memcmp(p, literal, length) == 0;
    }

    bool atIgnoringCase(const char* literal) const
    {
        const auto length = std::strlen(literal);
        if ((std::size_t)(end - p) < length)
            return false;
        for (std::size_t i = 0; i < length; ++i)
            if (juce::CharacterFunctions::toLowerCase((juce::juce_wchar)p[i]) != (juce::juce_wchar)literal[i])
                return false;
        return true;
    }

    bool skipPast(const char* literal)
    {
        const auto length = std::strlen(literal);
        const auto* found = std::search(p, end, literal, literal + length);
        if (found == end)
            return false;
        p = found + length;
        return true;
    }

    void skipSpace()
    {
        while (p < end && isSpace(*p))
            ++p;
    }

    // Without a DTD only these references exist. JUCE reads any other "&name;" as the text of the
    // name and, in element content, parses that text again as markup.
    bool entity()
    {
        ++p;

        for (const auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
            if (atIgnoringCase(name))
            {
                p += std::strlen(name);
                return true;
            }

        if (p == end || *p != '#')
            return false;

        ++p;
        const bool hex = p < end && (*p == 'x' || *p == 'X');
        if (hex)
            ++p;

        std::uint64_t value = 0;
        int digits = 0;

        for (; p < end && *p != ';'; ++p)
        {
            const int digit = digitValue(*p, hex);
            if (digit < 0 || ++digits > (hex ? 8 : 12))
                return false;
            value = value * (hex ? 16 : 10) + (std::uint64_t)digit;
        }

        if (p == end || digits == 0)
            return false;

        ++p;
        return value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff);
    }

    bool markup()
    {
        if (at("<!--"))
        {
            p += 4;
            return skipPast("-->");
        }

        if (at("<![CDATA["))
        {
            p += 9;
            return skipPast("]]>");
        }

        // A DOCTYPE with its entities, or any other declaration: none of our files has one.
        if (at("<!"))
            return false;

        if (at("<?"))
        {
            p += 2;
            return skipPast("?>");
        }

        if (at("</"))
        {
            if (--depth < 0)
                return false;
            p += 2;
            return skipPast(">");
        }

        return startTag();
    }

    bool startTag()
    {
        ++p;

        if (p == end || !isNameChar(*p))
            return false;

        while (p < end && isNameChar(*p))
            ++p;

        if (++depth > maxXmlNesting)
            return false;

        for (int attributes = 0;; ++attributes)
        {
            skipSpace();

            if (p == end)
                return false;

            if (*p == '/')
            {
                if (end - p < 2 || p[1] != '>')
                    return false;
                p += 2;
                --depth;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                return true;
            }

            if (attributes >= maxAttributesPerElement || !attribute())
                return false;
        }
    }

    bool attribute()
    {
        if (!isNameChar(*p))
            return false;

        while (p < end && isNameChar(*p))
            ++p;

        skipSpace();

        if (p == end || *p != '=')
            return false;

        ++p;
        skipSpace();

        if (p == end || (*p != '"' && *p != '\''))
            return false;

        const char quote = *p++;
        const auto* valueStart = p;
        std::uint64_t references = 0;

        while (p < end && *p != quote)
        {
            if (*p == '&')
            {
                if (!entity())
                    return false;
                ++references;
            }
            else
                ++p;
        }

        if (p == end || references * (std::uint64_t)(p - valueStart) > maxAttributeReadingCost)
            return false;

        ++p;
        return true;
    }

    const char* p;
    const char* const end;
    int depth = 0;
};

} // namespace

std::unique_ptr<juce::XmlElement> parseGuardedXml(const void* bytes, std::size_t size, std::size_t maxBytes)
{
    if (bytes == nullptr)
        return nullptr;

    const auto* text = static_cast<const char*>(bytes);

    if (const auto* zero = static_cast<const char*>(std::memchr(text, 0, size)))
        size = (std::size_t)(zero - text);

    constexpr auto stringLimit = (std::size_t)std::numeric_limits<int>::max();

    if (size == 0 || size > maxBytes || size > stringLimit)
        return nullptr;

    if (!isStrictUtf8(text, size) || !MarkupScan(text, text + size).accepts())
        return nullptr;

    return juce::parseXML(juce::String::fromUTF8(text, (int)size));
}

bool readFileUpTo(const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes)
{
    bytes.reset();
    juce::FileInputStream in(file);

    if (!in.openedOk())
        return false;

    const auto wanted = (ssize_t)std::min(maxBytes + 1, (std::size_t)std::numeric_limits<int>::max());
    in.readIntoMemoryBlock(bytes, wanted);
    return bytes.getSize() <= maxBytes;
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlFileContent(const juce::MemoryBlock& content,
                                                             std::size_t maxBytes)
{
    const auto* text = static_cast<const char*>(content.getData());
    const auto size = content.getSize();

    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian(text) ||
                      juce::CharPointer_UTF16::isByteOrderMarkLittleEndian(text)))
    {
        // JUCE's conversion writes an unpaired surrogate as such, which the check then refuses.
        const auto converted = juce::String::createStringFromData(text, (int)size);
        return parseGuardedXml(converted.toRawUTF8(), converted.getNumBytesAsUTF8(), maxBytes);
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text))
        return parseGuardedXml(text + 3, size - 3, maxBytes);

    return parseGuardedXml(text, size, maxBytes);
}

std::unique_ptr<juce::XmlElement> parseGuardedXmlFile(const juce::File& file, std::size_t maxBytes)
{
    juce::MemoryBlock content;

    if (!readFileUpTo(file, maxBytes, content))
        return nullptr;

    return parseGuardedXmlFileContent(content, maxBytes);
}

} // namespace quorvane::services

#include "Utf8Check.h"

namespace quorvane::services
{

namespace
{

// The length of the well-formed sequence at p (at most `left` bytes there), 0 when it is malformed.
std::size_t sequenceLength(const unsigned char* p, std::size_t left)
{
    const unsigned c = p[0];

    if (c < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // the allowed range of the second byte

    if (c >= 0xc2 && c <= 0xdf)
        length = 2;
    else if (c >= 0xe0 && c <= 0xef)
    {
        length = 3;
        if (c == 0xe0)
            low = 0xa0; // overlong
        else if (c == 0xed)
            high = 0x9f; // surrogates
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        length = 4;
        if (c == 0xf0)
            low = 0x90; // overlong
        else if (c == 0xf4)
            high = 0x8f; // past U+10FFFF
    }
    else
        return 0;

    if (left < length || p[1] < low || p[1] > high)
        return 0;

    for (std::size_t i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

} // namespace

bool isStrictUtf8(const char* bytes, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);

    for (std::size_t i = 0; i < size;)
    {
        const auto length = sequenceLength(p + i, size - i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

juce::String utf8WithReplacements(const char* bytes, std::size_t size)
{
    static constexpr char replacement[] = "\xef\xbf\xbd";
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    juce::MemoryOutputStream repaired(size + 16);

    for (std::size_t i = 0; i < size;)
    {
        const auto length = sequenceLength(p + i, size - i);

        if (length == 0)
        {
            repaired.write(replacement, 3);
            ++i;
            continue;
        }

        // A 0 byte would end the text early; it carries nothing a setting could need.
        if (p[i] != 0)
            repaired.write(p + i, length);

        i += length;
    }

    return repaired.toUTF8();
}

} // namespace quorvane::services

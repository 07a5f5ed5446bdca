/*
 * Turns text into numbers in two ways. The integer readers share one in-place scan that takes the
 * digits it finds and saturates, so any input has a result. The double reader checks the whole
 * text against a strict grammar before converting it, and reports failure as an empty optional.
 */
#include "TextNumbers.h"

#include <cmath>
#include <limits>

namespace quorvane
{

namespace
{
bool isDigit(juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

// Accepts [sign] (digits [. digits] | . digits) [e|E [sign] digits], nothing else.
bool isDecimalNumber(juce::String::CharPointerType p) noexcept
{
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit(*p))
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (isDigit(*p))
        {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
    }
    // Leftover characters fail the match: "1e3x" stops at the x.
    return p.isEmpty();
}
} // namespace

int32_t leadingInteger(juce::StringRef text) noexcept
{
    return leadingIntegerOfField(text.text, 0);
}

int32_t leadingIntegerOfField(juce::CharPointer_UTF8 p, juce::juce_wchar separator) noexcept
{
    // With a tab as separator, an empty field stops here and gives 0 instead of the next field's
    // number.
    while (p.isWhitespace() && *p != separator)
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    constexpr int64_t limit = (int64_t)std::numeric_limits<int32_t>::max() + 1;
    while (isDigit(*p))
    {
        // Capping after each digit keeps the product inside int64. The cap, 2147483648, is one
        // above the int32 maximum so that -2147483648 survives; the final clamp takes a positive
        // one to 2147483647.
        value = std::min(value * 10 + (int64_t)(*p - '0'), limit);
        ++p;
    }
    if (negative)
        value = -value;
    return (int32_t)juce::jlimit<int64_t>(std::numeric_limits<int32_t>::min(),
                                          std::numeric_limits<int32_t>::max(), value);
}

std::optional<double> parseFiniteNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!isDecimalNumber(trimmed.getCharPointer()))
        return std::nullopt;
    const double value = trimmed.getDoubleValue();
    // The grammar does not bound the exponent, so "1e999" is dropped here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace quorvane

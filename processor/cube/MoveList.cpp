#include "MoveList.h"

#include "MoveCodes.h"
#include "processor/dsp/SplitText.h"
#include "processor/dsp/TextNumbers.h"

#include <string>

namespace quorvane
{

juce::StringArray splitAtSpaces(const juce::String& text)
{
    return text.isEmpty() ? juce::StringArray() : splitAt(text, ' ');
}

// One pass over the text without making a string per token: a saved history may hold millions of moves.
std::vector<int32_t> parseMoveCodes(const juce::String& text)
{
    std::vector<int32_t> codes;
    codes.reserve(text.getNumBytesAsUTF8() / 2 + 1); // every token but the last takes a space
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        codes.push_back(leadingIntegerOfField(p, ' '));
        while (!p.isEmpty() && *p != ' ')
            ++p;
    }
    return codes;
}

// Built as plain bytes and made a juce::String once: appending to a juce::String measures the whole
// text at every append, which made saving a long history quadratic.
juce::String formatMoveHistory(const std::vector<Twist>& history)
{
    std::string text;
    text.reserve(history.size() * 3);
    for (size_t i = 0; i < history.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        const int code = twistToMoveIndex(history[i]); // 0..17
        if (code >= 10)
            text += (char)('0' + code / 10);
        text += (char)('0' + code % 10);
    }
    return juce::String::fromUTF8(text.data(), (int)text.size());
}

} // namespace quorvane

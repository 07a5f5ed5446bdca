#include "MoveList.h"

#include "MoveCodes.h"
#include "processor/dsp/SplitText.h"
#include "processor/dsp/TextNumbers.h"

namespace quorvane
{

juce::StringArray splitAtSpaces(const juce::String& text)
{
    return text.isEmpty() ? juce::StringArray() : splitAt(text, ' ');
}

std::vector<int32_t> parseMoveCodes(const juce::String& text)
{
    std::vector<int32_t> codes;
    for (const auto& token : splitAtSpaces(text))
        if (token.isNotEmpty())
            codes.push_back(leadingInteger(token));
    return codes;
}

juce::String formatMoveHistory(const std::vector<Twist>& history)
{
    juce::String text;
    text.preallocateBytes(history.size() * 3);
    for (size_t i = 0; i < history.size(); ++i)
    {
        if (i > 0)
            text << ' ';
        text << twistToMoveIndex(history[i]);
    }
    return text;
}

} // namespace quorvane

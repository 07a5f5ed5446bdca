#include "SplitText.h"

namespace quorvane
{

juce::StringArray splitAt(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const int at = text.indexOfChar(start, separator);
        if (at < 0)
        {
            parts.add(text.substring(start));
            return parts;
        }
        parts.add(text.substring(start, at));
        start = at + 1;
    }
}

} // namespace quorvane

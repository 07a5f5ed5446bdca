#include "SplitText.h"

namespace quorvane
{

// Walks the text once: index-based calls on a UTF-8 juce::String restart from its first character, which
// made a saved history of tens of thousands of moves take seconds to read.
juce::StringArray splitAt(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray parts;
    auto start = text.getCharPointer();
    for (auto p = start;; ++p)
    {
        const auto c = *p;
        if (c == separator || c == 0)
        {
            parts.add(juce::String(start, p));
            if (c == 0)
                return parts;
            start = p + 1;
        }
    }
}

} // namespace quorvane

#include "GuardedJson.h"

namespace quorvane::services
{

namespace
{

// Reads the characters as JUCE's parser does (the same decoding), so strings start and end where
// they start and end for it.
bool nestsWithinLimit(const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    return false;
                p.getAndAdvance();
            }
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxJsonNesting)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            if (--depth < 0)
                return false;
        }
    }

    return true;
}

} // namespace

juce::var parseGuardedJson(const juce::String& text)
{
    if (!nestsWithinLimit(text))
        return {};

    return juce::JSON::parse(text);
}

} // namespace quorvane::services

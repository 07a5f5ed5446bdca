#include "JsonText.h"

namespace quorvane::services
{

juce::String toJsonLine(const juce::var& value)
{
    const auto written = juce::JSON::toString(value, true);

    // The writer emits a backslash only to start an escape, so pairs can be walked safely.
    if (!written.contains("\\a"))
        return written;

    juce::String fixed;
    fixed.preallocateBytes(written.getNumBytesAsUTF8() + 16);

    for (auto p = written.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\' || p.isEmpty())
        {
            fixed += juce::String::charToString(c);
            continue;
        }

        const auto escaped = p.getAndAdvance();

        if (escaped == 'a')
            fixed += "\\u0007";
        else
            fixed << "\\" << juce::String::charToString(escaped);
    }

    return fixed;
}

} // namespace quorvane::services

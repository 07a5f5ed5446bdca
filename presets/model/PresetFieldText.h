#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

namespace quorvane
{

// Preset names end up as single lines of the liked and taste files, so a line break inside one
// would start a line of its own there.
inline bool hasLineBreak(const juce::String& name)
{
    return name.containsAnyOf("\r\n");
}

// What readers make of a stored name: every CR and LF becomes a space.
inline juce::String withoutLineBreaks(const juce::String& name)
{
    return hasLineBreak(name) ? name.replaceCharacters("\r\n", "  ") : name;
}

// A stored intensity or mix: the fallback unless the value is finite and fits a float, so that no
// preset carries a NaN or an infinity into the similarity ranking.
inline float storedLevel(double value, float fallback) noexcept
{
    if (!std::isfinite(value) || std::abs(value) > (double)std::numeric_limits<float>::max())
        return fallback;
    return (float)value;
}

} // namespace quorvane

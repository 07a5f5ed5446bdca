#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::services
{

// The value as one line of JSON in the layout of JUCE's writer ({"a": 1, "b": [2, 3]}), but valid
// JSON throughout: JUCE 7's writer escapes U+0007 as "\a", which JSON does not have, and which
// strict readers reject; it is written "\u0007" here.
juce::String toJsonLine(const juce::var& value);

} // namespace quorvane::services

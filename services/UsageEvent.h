#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::usage
{

// One usage event: a juce::var array of exactly four elements, [time, name, detail, session]: the
// wall-clock time in whole seconds since 1970-01-01 UTC (64-bit), the event name, its detail (may be
// empty) and the session identifier of the process.
using Event = juce::var;

inline constexpr int maxNameLength = 24;
inline constexpr int maxDetailLength = 80;

// Builds an event, cutting the name and the detail to their first 24 and 80 characters (code
// points, never bytes).
Event makeEvent(juce::int64 timeSeconds, const juce::String& name, const juce::String& detail,
                const juce::String& session);

} // namespace quorvane::usage

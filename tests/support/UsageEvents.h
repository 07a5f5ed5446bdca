#pragma once

#include "services/UsageStatistics.h"

#include <juce_core/juce_core.h>

namespace quorvane::test
{

// The details of the usage events of one type ("click", "preset", ...) waiting in the queue, oldest first.
inline juce::StringArray queuedUsageEvents(const juce::String& type)
{
    juce::StringArray out;
    for (const auto& q : usage::state().queue)
        if (q.event[1].toString() == type)
            out.add(q.event[2].toString());
    return out;
}

} // namespace quorvane::test

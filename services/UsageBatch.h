#pragma once

#include "UsageEvent.h"

namespace quorvane::usage
{

inline constexpr int maxBatchEvents = 200;
inline constexpr int batchConnectionTimeoutMs = 8000;
inline constexpr int batchRedirectsToFollow = 5;

// The body of one batch: a single line of JSON with "id", "v", "os", "host" and "ev", in this order.
juce::String batchBody(const juce::String& anonymousId, const juce::String& version,
                       const juce::String& operatingSystem, const juce::String& host,
                       const juce::Array<Event>& events);

} // namespace quorvane::usage

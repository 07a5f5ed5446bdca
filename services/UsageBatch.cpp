#include "UsageBatch.h"

#include "JsonText.h"

namespace quorvane::usage
{

juce::String batchBody(const juce::String& anonymousId, const juce::String& version,
                       const juce::String& operatingSystem, const juce::String& host,
                       const juce::Array<Event>& events)
{
    // A DynamicObject keeps its members in the order they were set.
    auto body = std::make_unique<juce::DynamicObject>();
    body->setProperty("id", anonymousId);
    body->setProperty("v", version);
    body->setProperty("os", operatingSystem);
    body->setProperty("host", host);
    body->setProperty("ev", events);
    return services::toJsonLine(juce::var(body.release()));
}

} // namespace quorvane::usage

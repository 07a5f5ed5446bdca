#include "UsageEvent.h"

namespace quorvane::usage
{

Event makeEvent(juce::int64 timeSeconds, const juce::String& name, const juce::String& detail,
                const juce::String& session)
{
    // juce::String counts characters, not bytes, so a cut never splits a multi-byte character.
    juce::Array<juce::var> fields;
    fields.add(timeSeconds);
    fields.add(name.substring(0, maxNameLength));
    fields.add(detail.substring(0, maxDetailLength));
    fields.add(session);
    return fields;
}

} // namespace quorvane::usage

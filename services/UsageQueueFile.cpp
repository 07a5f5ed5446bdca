#include "UsageQueueFile.h"

#include "AtomicFileWrite.h"
#include "SettingsStore.h"

namespace quorvane::usage
{

juce::File queueFile()
{
    return settings::settingsFile().getSiblingFile("usage-queue.json");
}

juce::Array<Event> readQueueFile(const juce::File& file)
{
    juce::Array<Event> events;

    if (!file.existsAsFile())
        return events;

    const auto parsed = juce::JSON::parse(file.loadFileAsString().substring(0, queueFileCharacterLimit));

    if (const auto* elements = parsed.getArray())
        for (const auto& element : *elements)
        {
            if (events.size() >= queueFileEventLimit)
                break;

            if (element.isArray())
                events.add(element);
        }

    return events;
}

bool mergeIntoQueueFile(const juce::File& file, const juce::Array<Event>& events)
{
    if (!file.getParentDirectory().createDirectory().wasOk())
        return false;

    auto merged = readQueueFile(file);
    merged.addArray(events);

    // The reader takes at most 500 events, so more would be lost anyway; the oldest go first.
    if (merged.size() > queueFileEventLimit)
        merged.removeRange(0, merged.size() - queueFileEventLimit);

    return services::replaceFileText(file, juce::JSON::toString(juce::var(merged), true));
}

} // namespace quorvane::usage

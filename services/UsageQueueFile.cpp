/*
 * Keeps usage events in a JSON file that outlives the process. A merge reads the stored events,
 * puts the new ones after them, trims the oldest until the reader's limits are met and replaces
 * the file, so reader and writer must keep using the same two limits.
 */
#include "UsageQueueFile.h"

#include "AtomicFileWrite.h"
#include "JsonText.h"
#include "SettingsStore.h"
#include "input/GuardedJson.h"

#include <cmath>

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

    const auto parsed =
        services::parseGuardedJson(file.loadFileAsString().substring(0, queueFileCharacterLimit));

    if (const auto* elements = parsed.getArray())
        for (const auto& element : *elements)
        {
            if (events.size() >= queueFileEventLimit)
                break;

            // Entries of another kind are skipped and do not count towards the limit; the fields
            // inside an event are not checked.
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

    // The reader takes at most 500 events and 400,000 characters, so more would be lost anyway, and a
    // file cut by the character limit would lose everything; the oldest events go first.
    if (merged.size() > queueFileEventLimit)
        merged.removeRange(0, merged.size() - queueFileEventLimit);

    auto text = services::toJsonLine(juce::var(merged));

    while (text.length() > queueFileCharacterLimit && !merged.isEmpty())
    {
        // Drops the share of events by which the text is too long: 500 events in 500,000
        // characters lose 100. Event lengths differ, so the new text is measured again, and at
        // least one event goes each time so that the loop ends.
        const auto excess = (double)(text.length() - queueFileCharacterLimit) / text.length();
        merged.removeRange(0, juce::jmax(1, (int)std::ceil(excess * merged.size())));
        text = services::toJsonLine(juce::var(merged));
    }

    return services::replaceFileText(file, text);
}

} // namespace quorvane::usage

#pragma once

#include "UsageEvent.h"

namespace quorvane::usage
{

// The events that outlive an editor: "usage-queue.json" beside the settings file, one line of UTF-8
// JSON (no byte-order mark) holding an array of events, each written as [time, name, detail, session].

inline constexpr int queueFileCharacterLimit = 400000;
inline constexpr int queueFileEventLimit = 500;

juce::File queueFile();

// The events of the file in file order: of its first 400,000 characters parsed as JSON, the elements
// of the top-level array that are arrays themselves, at most 500. Anything else gives no events.
juce::Array<Event> readQueueFile(const juce::File& file);

// Adds the events after those already in the file (so that two editors, or the two deliverables, do
// not overwrite each other's events), keeping the newest of them that the reader will take (500, in
// 400,000 characters), and rewrites the file through a temporary file. Creates the data folder when needed.
// False when nothing was written.
bool mergeIntoQueueFile(const juce::File& file, const juce::Array<Event>& events);

} // namespace quorvane::usage

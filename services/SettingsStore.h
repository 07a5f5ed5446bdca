#pragma once

#include <juce_core/juce_core.h>

// The per-user settings: one XML file in the data folder, every setting an attribute of its root
// element. Nothing is cached, so a value written by another editor or the other deliverable is seen
// by the next read. Message thread only.
namespace quorvane::settings
{

// "settings.xml" in the data folder "QUORVANE" inside the user's Music folder.
juce::File settingsFile();

// The text stored under the key (also when it is empty), or the default when the file is missing,
// unreadable or holds no such key.
juce::var get(const juce::String& key, juce::var defaultValue);

// Stores the value under the key and rewrites the file. Callers may ignore the result: false means
// nothing was stored (the old file stays as it was).
bool set(const juce::String& key, const juce::String& value);

} // namespace quorvane::settings

#pragma once

#include <juce_core/juce_core.h>

// The per-user settings: one XML file in the data folder, every setting an attribute of its root
// element. Nothing is cached, so a value written by another editor or the other deliverable is seen
// by the next read. Message thread only.
namespace quorvane::settings
{

// "settings.xml" in the data folder "QUORVANE" inside the user's Music folder.
juce::File settingsFile();

// The text stored under the key (also when it is empty), or the default when the file is missing or
// holds no such key. A file that does not parse (or that the guarded reader refuses) is read for what
// its root's start tag still holds (SettingsSalvage.h).
juce::var get(const juce::String& key, juce::var defaultValue);

// Stores the value under the key and rewrites the file. A file that does not parse is first copied to
// "settings-unreadable.xml" (or "settings-unreadable(2).xml" and so on) beside it, and the new file
// keeps what could be read from it. Callers may ignore the result: false means nothing was stored
// (the old file stays as it was).
bool set(const juce::String& key, const juce::String& value);

} // namespace quorvane::settings

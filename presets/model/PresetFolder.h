#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

// "QUORVANE/Presets" in the user's Music folder, created (with its parents) when missing; a failure
// to create it is left to the reads and writes that follow. Message thread.
juce::File presetsFolder();

// The entry of that name directly inside the folder. File names ignore letter case for the program's
// users, so an existing entry whose name matches ignoring case is the one meant ("deep tape.quorvane"
// is "Deep Tape.quorvane"); otherwise the plain child of that name, which need not exist. The name is
// never read as a path: a leading "~" stays part of the name. It must not be "", "." or "..", nor
// hold a separator.
juce::File entryIgnoringCase(const juce::File& folder, const juce::String& name);

} // namespace quorvane

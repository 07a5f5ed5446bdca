#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

// Liked preset names: "liked.txt" in the presets folder, one name a line in the order liked, CRLF
// line ends, zero bytes when nothing is liked. Names match exactly. Every call reads the disk;
// message thread.

// The liked names, trimmed, without empty lines or repeats (the first kept).
juce::StringArray loadLikedNames();

bool isLiked(const juce::String& name);

// Likes the name (as given, untrimmed) when it is not liked, otherwise unlikes it; true when it
// liked. A name holding a line break is refused: false, and nothing is written.
bool toggleLiked(const juce::String& name);

} // namespace quorvane

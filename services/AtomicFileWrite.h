#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::services
{

// Replaces the file's content with the text as UTF-8 without a byte-order mark. The text goes to a
// temporary file beside the target first, which then takes the target's place, so a failed write
// returns false and leaves the old file as it was.
bool replaceFileText(const juce::File& file, const juce::String& text);

} // namespace quorvane::services

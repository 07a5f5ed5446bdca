#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::services
{

// Replaces the file's content with the text as UTF-8 without a byte-order mark. The text goes to a
// temporary file beside the target first, which then takes the target's place, so a failed write
// returns false and leaves the old file as it was.
bool replaceFileText(const juce::File& file, const juce::String& text);

// The same, with a temporary whose extension is the given one (".tmp", say) instead of the
// target's, for folders whose readers pick up every file of the target's extension: a temporary
// left behind by a crash must not be read as one of them.
bool replaceFileText(const juce::File& file, const juce::String& text,
                     const juce::String& temporaryExtension);

// The same for bytes, written exactly as given.
bool replaceFileBytes(const juce::File& file, const juce::MemoryBlock& bytes);

} // namespace quorvane::services

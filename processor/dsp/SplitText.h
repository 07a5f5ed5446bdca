#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

// Splits at every separator, keeping empty fields (unlike StringArray::addTokens), so positions in
// saved lists stay where they were written.
juce::StringArray splitAt(const juce::String& text, juce::juce_wchar separator);

} // namespace quorvane

#pragma once

#include "CubeState.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace quorvane
{

// Splits text at every single space; consecutive spaces give empty tokens, as saved lists expect.
// An empty text has no tokens.
juce::StringArray splitAtSpaces(const juce::String& text);

// A saved move list: the leading integer of every non-empty token (0 when it has none).
std::vector<int32_t> parseMoveCodes(const juce::String& text);

// A move history as move codes separated by single spaces; empty for an empty history.
juce::String formatMoveHistory(const std::vector<Twist>& history);

} // namespace quorvane

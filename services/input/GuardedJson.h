#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::services
{

// The one way JSON from outside (the pack catalogue, the news feed, the usage queue file, the
// installation file) reaches JUCE's parser, which recurses once per nesting level: a text of a million
// "[" would exhaust the parsing thread's stack. A linear scan first skips strings of either quote
// kind (JUCE takes single-quoted strings too) with their escapes, and refuses a text that nests deeper
// than maxJsonNesting or closes more than it opened. Refused or malformed text gives a void var.
constexpr int maxJsonNesting = 64;

juce::var parseGuardedJson(const juce::String& text);

} // namespace quorvane::services

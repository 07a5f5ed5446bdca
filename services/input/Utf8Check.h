#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace quorvane::services
{

// Whether the bytes are well-formed UTF-8: no stray continuation byte, no truncated, overlong or
// surrogate sequence, nothing past U+10FFFF. JUCE's decoder reads a stray byte as some ASCII
// character ('&', ';', '"' among them), so text that fails this must never reach a JUCE parser.
bool isStrictUtf8(const char* bytes, std::size_t size);

// The bytes as text with every malformed sequence replaced by U+FFFD: for salvaging what a damaged
// file still holds, never for handing text to a parser that should refuse it.
juce::String utf8WithReplacements(const char* bytes, std::size_t size);

} // namespace quorvane::services

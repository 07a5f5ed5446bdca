#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{

// "·" for a rest, else the move's letter with the prime mark (U+2032) for the reverse turn; codes
// above 17 print as S or S'.
juce::String moveName(int code);

// The printed move in words: "RIGHT SIDE, CLOCKWISE", "MIDDLE SLICE (FLAT), THE OTHER WAY"; empty for
// an empty name or an unknown letter.
juce::String moveDescription(const juce::String& name);

// A step token of the pattern table: "." or empty is a rest; a letter of "RLUDFBMES", reversed when
// an ASCII apostrophe stands anywhere in the token; any other first character is a rest.
int parseMoveToken(const juce::String& token);

} // namespace quorvane

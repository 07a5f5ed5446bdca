#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace quorvane
{

// Numbers read back from saved text (states, presets). Saved files may be old, damaged or
// hand-edited, so these never overflow and never hand on a NaN or an infinity.

// The integer at the start of the text after leading white space (an optional sign, then digits),
// saturated to the int32 range; 0 when the text does not start with one.
int32_t leadingInteger(juce::StringRef text) noexcept;

// The same for the field that starts at p and ends before the first separator or the text's end, so a
// long list is read in place: white space is skipped only within the field.
int32_t leadingIntegerOfField(juce::CharPointer_UTF8 p, juce::juce_wchar separator) noexcept;

// The whole text (surrounding white space aside) read as a decimal number such as "-6", "0.25"
// or "1e3"; empty when it is no such number or the number is not finite in double precision.
std::optional<double> parseFiniteNumber(const juce::String& text);

} // namespace quorvane

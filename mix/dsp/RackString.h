#pragma once

#include "RackSettings.h"

#include <juce_core/juce_core.h>

namespace quorvane::mix
{

// The rack string: "key=value" items separated by ";". First the 16 rack-wide settings under
// short keys (2 decimals), then "b<N>" for every band that is on, with its ten values in band
// field order (3 decimals). All values are the parameters' plain values.

inline constexpr int numRackWideFields = 16;
inline constexpr int numBandFields = 10;

// Rack-wide field i (string order): its short key and the parameter that holds it.
const char* rackWideKey(int field) noexcept;
const char* rackWideParameterId(int field) noexcept;

// A field's plain value (bools 0 or 1, indices as whole numbers).
double getRackWideValue(const RackSettings& settings, int field) noexcept;
double getBandValue(const EqBand& band, int field) noexcept;

// Stores a plain value as a parameter holds it: a switch is on from 0.5, an index takes the
// nearest whole number (halves to even). Ranges are not applied; the parameters clamp.
void setRackWideValue(RackSettings& settings, int field, double value) noexcept;
void setBandValue(EqBand& band, int field, double value) noexcept;

juce::String formatRackString(const RackSettings& settings);

// Applies a rack string on top of the given settings. An "eq" key anywhere first clears the
// equaliser (every band and its dynamics off, gain scale 100). Keys are case-sensitive; unknown
// keys, band numbers outside 1..24, band keys longer than three characters and values beyond the
// tenth are skipped; an empty or non-numeric value reads as 0.
void parseRackString(const juce::String& text, RackSettings& settings);

} // namespace quorvane::mix

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quorvane::settings
{

// What a settings file that does not parse still holds: the root element's name and the attributes
// of its start tag up to the first one that cannot be read, taken leniently. A hand edit typically
// breaks a file with an unescaped "&" or "<" or a byte that is no UTF-8; such a value is kept as it
// reads (the "&" as it stands, the byte as U+FFFD). Null when no start tag is found.
std::unique_ptr<juce::XmlElement> salvageSettings(const juce::MemoryBlock& content);

} // namespace quorvane::settings

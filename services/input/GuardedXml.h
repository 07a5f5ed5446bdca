#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace quorvane::services
{

// The one way XML from outside (plug-in states, preset files, the settings file) reaches JUCE's
// parser. JUCE 7's reader recurses once per nesting level, expands internal DTD entities without
// end, and reads malformed UTF-8 as stray markup characters, so a linear scan refuses first: text
// longer than the caller's limit, malformed UTF-8, any DTD or other <!...> declaration, entity
// references other than the five predefined ones and numeric characters, nesting deeper than
// maxXmlNesting, more than 1,024 attributes on an element, an attribute whose references would make
// JUCE's reading of it quadratic in earnest (a megabyte of text with a reference every few characters),
// and markup the scan cannot follow exactly as JUCE's reader would. What passes is parsed by JUCE, in
// time linear in its length. Refused or malformed text gives null.
constexpr int maxXmlNesting = 256;

// A leading UTF-8 byte-order mark is skipped; the text ends at the first 0 byte, as JUCE's would.
std::unique_ptr<juce::XmlElement> parseGuardedXml(const void* bytes, std::size_t size, std::size_t maxBytes);

// The same for the bytes of a file: a UTF-8 byte-order mark is skipped, and text with a UTF-16 one is
// read as UTF-16, as JUCE reads files.
std::unique_ptr<juce::XmlElement> parseGuardedXmlFileContent(const juce::MemoryBlock& content,
                                                             std::size_t maxBytes);

// The same for a whole file, of which no more than maxBytes + 1 bytes are ever read.
std::unique_ptr<juce::XmlElement> parseGuardedXmlFile(const juce::File& file, std::size_t maxBytes);

// At most maxBytes + 1 bytes of the file: false when it cannot be opened or is longer than maxBytes.
bool readFileUpTo(const juce::File& file, std::size_t maxBytes, juce::MemoryBlock& bytes);

} // namespace quorvane::services

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace quorvane
{

// The XML inside a plug-in state block: "VC2!", a little-endian uint32 length L, L bytes of UTF-8
// XML and a 0 byte. A block shorter than 9 bytes, without the magic or with L = 0 holds none; a
// length past the end takes what is there. The XML goes through the guarded reader: hostile text
// (deep, with a DTD, malformed UTF-8, larger than 256 MiB) holds none either.
std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes);

// Bytes from JUCE's MemoryBlock text form ("<count>.<characters>"). Unlike MemoryBlock's own reader it
// refuses a count that is not a plain number or more than the characters can hold, so a damaged state
// can neither ask for a huge block nor, with a negative count, make the allocation fail.
bool readMemoryBlockText(const juce::String& text, juce::MemoryBlock& out);

} // namespace quorvane

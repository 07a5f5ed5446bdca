#pragma once

#include <string>

namespace quorvane::test
{

// Texts that break JUCE 7's readers: its XML and JSON readers recurse once per nesting level, and its
// XML reader expands internal DTD entities without end.
inline std::string repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * (std::size_t)times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// About 350 KB: deep enough to overflow a thread's stack inside JUCE's XML reader.
inline std::string deeplyNestedXml(const std::string& rootStartTag, const std::string& rootEndTag)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + rootStartTag + repeated("<a>", 50000) +
           repeated("</a>", 50000) + rootEndTag;
}

// About 150 bytes: one internal entity and ten references, which JUCE 7 expands for ever.
inline std::string entityLoopXml(const std::string& root)
{
    return "<?xml version=\"1.0\"?><!DOCTYPE " + root + " [<!ENTITY e \"&e;&e;\">]><" + root +
           " name=\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"/>";
}

// Deep enough to overflow a thread's stack inside JUCE's JSON reader, small enough to build at once.
constexpr int jsonStackBreakingDepth = 200000;

} // namespace quorvane::test

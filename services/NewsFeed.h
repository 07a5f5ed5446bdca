#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The maker's news feed as the editor and its notices see it. Message thread.
namespace quorvane::news
{

// What the feed delivers; default-constructed = empty.
struct Item
{
    juce::String id;
    juce::String title;
    juce::String url;
    juce::Colour colour;
    bool big = false;
    bool loud = false;
    juce::String latestVersion;
    juce::String latestTitle;
    juce::String latestUrl;
    juce::StringArray latestNotes;
};

// Delivers the feed's item to the callback on the message thread, at once or later.
void fetch(std::function<void(const Item&)> callback);

// a * 1,000,000 + b * 10,000 + c for a version "a.b.c" (leading v or V allowed), else 0.
int versionNumber(const juce::String& text);

// Whether a link may be opened: https to the maker's own web site only.
bool isTrustedUrl(const juce::String& text);

} // namespace quorvane::news

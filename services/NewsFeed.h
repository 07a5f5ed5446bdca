#pragma once

#include "ArgbColour.h"
#include "BackgroundRequests.h"

#include <juce_core/juce_core.h>

#include <functional>

// The maker's news feed, "news.json" on the web service: the newest release for the update notice and
// news entries for the news pill. It is fetched at most once per process; callers that ask while the
// download runs are called back in order when it ends, later callers at once. "news-test.json" in the
// data folder can stand in for it. Only https links to the web service's own host are ever taken.
// Message thread, except downloadFeed.
namespace quorvane::news
{

// What the feed delivers; default-constructed = empty.
struct Item
{
    juce::String id;
    juce::String title;
    juce::String url; // trusted whenever id is set
    services::ArgbColour colour;
    bool big = false;
    bool loud = false;
    juce::String latestVersion;
    juce::String latestTitle;
    juce::String latestUrl; // trusted whenever latestVersion is set
    juce::StringArray latestNotes;
};

inline constexpr int connectionTimeoutMs = 6000;
inline constexpr int redirectsToFollow = 5;
inline constexpr int maxFeedCharacters = 20000;
// Enough for 20,000 characters of any UTF-8 text; the rest of a longer answer is never read.
inline constexpr size_t maxFeedBytes = 80000;

// Delivers the feed's item to the callback on the message thread, at once or later.
void fetch(std::function<void(const Item&)> callback);

// The item of a feed document; an empty item for text that is not a JSON object.
Item parseFeed(const juce::String& text);
Item parseFeed(const juce::String& text, const juce::String& serviceDomain);

// Fills the four latest fields from the feed's "latest" object when its version and link are good.
void readLatest(const juce::var& feed, Item& item, const juce::String& serviceDomain);

// a * 1,000,000 + b * 10,000 + c for a version "a.b.c" (leading v or V allowed, further parts ignored);
// 0 when the text is no such version or a part does not fit (a over 2,146, b or c over 9,999).
int versionNumber(const juce::String& text);

// Whether a link may be taken and opened: https, only characters an address may hold, no user part,
// and a host that is the web service's own host or one under it.
bool isTrustedUrl(const juce::String& text);
bool isTrustedUrl(const juce::String& text, const juce::String& serviceDomain);

// The background download: GETs the feed and posts its item to the message thread, unless the
// request was cancelled.
void downloadFeed(services::RequestContext& context, const juce::URL& address,
                  const juce::String& serviceDomain, std::uint64_t generation);

// The download's completion: caches the item and calls every waiting callback in order.
void deliver(const Item& item);

// Teardown: a download cancelled while callers wait delivers nothing, and the feed state is dropped so
// that a later instance fetches again. A cached result is kept.
void abandonDownload();

// Drops the cache and the waiting callbacks (teardown, tests); a download still running delivers
// nothing, and the next fetch starts afresh.
void releaseFeed();

} // namespace quorvane::news

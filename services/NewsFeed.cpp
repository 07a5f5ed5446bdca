#include "NewsFeed.h"

// Until the feed is fetched from the web service, every caller gets the empty item at once, as when
// the network is down.
namespace quorvane::news
{

void fetch(std::function<void(const Item&)> callback)
{
    if (callback)
        callback(Item{});
}

int versionNumber(const juce::String& text)
{
    auto t = text.trim();
    while (t.startsWithIgnoreCase("v"))
        t = t.substring(1);
    juce::StringArray parts;
    parts.addTokens(t, ".", {});
    if (parts.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i)
        if (parts[i].isEmpty() || !parts[i].containsOnly("0123456789"))
            return 0;
    return parts[0].getIntValue() * 1000000 + parts[1].getIntValue() * 10000 + parts[2].getIntValue();
}

bool isTrustedUrl(const juce::String&)
{
    return false; // no service domain is known yet: nothing is trusted
}

} // namespace quorvane::news

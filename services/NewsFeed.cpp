/*
 * Downloads the news feed of the installation's web service and hands one Item to everyone who
 * asked. The first fetch starts a request thread, later ones queue behind it, and downloadFeed
 * parses the answer there before passing it to deliver on the message thread, which caches it and
 * calls the waiting callbacks. The feed state belongs to the message thread and the request thread
 * never touches it. Releasing the state raises a generation number, so that a late answer to an
 * older download is dropped.
 */
#include "NewsFeed.h"

#include "InstallationConfig.h"
#include "SettingsStore.h"
#include "input/GuardedJson.h"
#include "platform/DesktopOpener.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <memory>
#include <vector>

namespace quorvane::news
{

namespace
{

constexpr int titleLimit = 60;
constexpr int noteLimit = 70;
constexpr int maxNotes = 6;

// started is true while a download is under way and waiting holds its callbacks; once fetched is
// true, cached is the answer, even when it is an empty Item.
struct FeedState
{
    Item cached;
    bool fetched = false;
    bool started = false;
    std::vector<std::function<void(const Item&)>> waiting;
};

// Gives access to the pointer itself, so abandonDownload can see whether a state exists without
// creating one as state() does.
std::unique_ptr<FeedState>& stateHolder()
{
    static std::unique_ptr<FeedState> holder;
    return holder;
}

FeedState& state()
{
    auto& holder = stateHolder();

    if (holder == nullptr)
        holder = std::make_unique<FeedState>();

    return *holder;
}

// Counts releases, so that an answer of a download from before a release is recognised.
std::uint64_t& generation()
{
    static std::uint64_t current = 0;
    return current;
}

juce::String textOf(const juce::var& object, const char* member)
{
    return object[member].toString().trim();
}

services::ArgbColour colourOf(const juce::String& text)
{
    const auto digits = text.trim().trimCharactersAtStart("#");

    // Anything but six or eight hex digits gives the default colour: "#12345" does, "#123456" is
    // read.
    if ((digits.length() != 6 && digits.length() != 8) || !digits.containsOnly("0123456789abcdefABCDEF"))
        return {};

    const auto value = (juce::uint32)digits.getHexValue64();
    return services::opaqueRgb(value);
}

// Accepts a JSON true, the text "true" in any case, and 1 as number or text.
bool loudOf(const juce::var& value)
{
    if (value.isBool())
        return (bool)value;

    const auto text = value.toString().trim();
    return text.equalsIgnoreCase("true") || text == "1";
}

// Digits only, at most the limit; -1 otherwise.
juce::int64 partValue(const juce::String& part, juce::int64 limit)
{
    if (part.isEmpty() || !part.containsOnly("0123456789"))
        return -1;

    juce::int64 value = 0;

    for (const auto c : part)
    {
        value = value * 10 + (c - '0');

        // Checked after each digit, so even a very long run of digits stops before the value can
        // overflow.
        if (value > limit)
            return -1;
    }

    return value;
}

bool isHostLabelCharacter(juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

// Packs a version into one comparable number: "v1.4.12" gives 1 * 1000000 + 4 * 10000 + 12 =
// 1040012. Parts after the third are ignored. 0 means unreadable, as for "1.2" or "1.2.3-beta",
// and "0.0.0" gives it too.
int versionNumber(const juce::String& text)
{
    auto t = text.trim();

    while (t.startsWithIgnoreCase("v"))
        t = t.substring(1);

    juce::StringArray parts;
    parts.addTokens(t, ".", {});

    if (parts.size() < 3)
        return 0;

    const auto a = partValue(parts[0], 2146);
    const auto b = partValue(parts[1], 9999);
    const auto c = partValue(parts[2], 9999);

    if (a < 0 || b < 0 || c < 0)
        return 0;

    const auto number = a * 1000000 + b * 10000 + c;
    // The limits on the parts do not rule this out: 2146.9999.0 would be 2245990000, above
    // INT_MAX.
    return number > INT_MAX ? 0 : (int)number;
}

// Reads the installation file on each call; use the other overload when the domain is already
// known.
bool isTrustedUrl(const juce::String& text)
{
    return isTrustedUrl(text, services::InstallationConfig::load().serviceDomain());
}

bool isTrustedUrl(const juce::String& text, const juce::String& serviceDomain)
{
    if (serviceDomain.isEmpty() || !text.startsWithIgnoreCase("https://") ||
        !platform::isOpenableWebAddress(text))
        return false;

    const auto rest = text.substring(8);
    const auto end = rest.indexOfAnyOf("/?#");
    const auto authority = end < 0 ? rest : rest.substring(0, end);

    if (authority.containsChar('@'))
        return false;

    const auto host = authority.upToFirstOccurrenceOf(":", false, false).toLowerCase();

    if (authority.containsChar(':'))
    {
        const auto port = partValue(authority.fromFirstOccurrenceOf(":", false, false), 65535);

        if (port < 1)
            return false;
    }

    juce::StringArray labels;
    labels.addTokens(host, ".", {});

    if (labels.isEmpty())
        return false;

    for (const auto& label : labels)
    {
        // An empty label comes from a leading or doubled dot.
        if (label.isEmpty())
            return false;

        for (const auto c : label)
            if (!isHostLabelCharacter(c))
                return false;
    }

    const auto domain = serviceDomain.toLowerCase();
    // The added dot keeps the match on a label boundary: for "service.example",
    // "news.service.example" passes and "myservice.example" does not.
    return host == domain || host.endsWith("." + domain);
}

void readLatest(const juce::var& feed, Item& item, const juce::String& serviceDomain)
{
    const auto latest = feed["latest"];

    if (!latest.isObject())
        return;

    const auto version = textOf(latest, "version");
    const auto url = textOf(latest, "url");

    // Version and address are accepted together or not at all; on refusal the item stays as it
    // was.
    if (versionNumber(version) == 0 || !isTrustedUrl(url, serviceDomain))
        return;

    item.latestVersion = version;
    item.latestUrl = url;
    item.latestTitle = textOf(latest, "title").substring(0, titleLimit);
    item.latestNotes.clear();

    if (const auto* notes = latest["notes"].getArray())
        for (const auto& note : *notes)
        {
            // Counts the lines kept, so blank notes do not use up a place.
            if (item.latestNotes.size() >= maxNotes)
                break;

            const auto line = note.toString().trim().substring(0, noteLimit);

            if (line.isNotEmpty())
                item.latestNotes.add(line);
        }
}

Item parseFeed(const juce::String& text)
{
    return parseFeed(text, services::InstallationConfig::load().serviceDomain());
}

// Returns the first entry that has an id, a title and a trusted address, and ignores those after
// it. When none qualifies, the result has an empty id and carries at most the latest version.
Item parseFeed(const juce::String& text, const juce::String& serviceDomain)
{
    const auto feed = services::parseGuardedJson(text);
    Item latestOnly;

    if (!feed.isObject())
        return latestOnly;

    readLatest(feed, latestOnly, serviceDomain);

    if (const auto* entries = feed["items"].getArray())
        for (const auto& entry : *entries)
        {
            Item candidate;
            candidate.id = textOf(entry, "id");
            candidate.title = textOf(entry, "title").substring(0, titleLimit);
            candidate.url = textOf(entry, "url");
            candidate.colour = colourOf(entry["color"].toString());
            const auto size = textOf(entry, "size").toLowerCase();
            candidate.big = size == "big" || size == "large" || size == "huge";
            candidate.loud = loudOf(entry["loud"]);

            if (candidate.id.isNotEmpty() && candidate.title.isNotEmpty() &&
                isTrustedUrl(candidate.url, serviceDomain))
            {
                readLatest(feed, candidate, serviceDomain);
                return candidate;
            }
        }

    return latestOnly;
}

void fetch(std::function<void(const Item&)> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();

    // Holds callback by reference, so it must not be used once callback has been moved into
    // waiting.
    const auto answer = [&callback, &s]
    {
        if (callback)
            callback(s.cached);
    };

    if (s.fetched)
        return answer();

    const auto testFeed = settings::settingsFile().getSiblingFile("news-test.json");

    // A local test file is tried before any download, but counts only if it yields an item or a
    // version; otherwise the normal path goes on.
    if (testFeed.existsAsFile())
    {
        s.cached = parseFeed(testFeed.loadFileAsString());

        if (s.cached.id.isNotEmpty() || s.cached.latestVersion.isNotEmpty())
        {
            s.fetched = true;
            return answer();
        }
    }

    // One download serves all callers that arrive while it runs.
    if (s.started)
    {
        s.waiting.push_back(std::move(callback));
        return;
    }

    const auto config = services::InstallationConfig::load();
    const auto address = config.serviceUrl("news.json");

    // Without a web service there is nothing to wait for.
    if (!address.has_value())
    {
        s.cached = {};
        s.fetched = true;
        return answer();
    }

    s.waiting.push_back(std::move(callback));
    s.started = true;
    // Noted before the thread starts, so the answer can be matched to the state that asked for it.
    const auto ofThisState = generation();

    // If no thread starts, deliver answers the waiting callbacks with an empty Item, which stays
    // cached until the state is released.
    if (!services::startBackgroundRequest("QUORVANE news", [url = *address, domain = config.serviceDomain(),
                                                            ofThisState](services::RequestContext& context)
                                          { downloadFeed(context, url, domain, ofThisState); }))
        deliver({});
}

void downloadFeed(services::RequestContext& context, const juce::URL& address,
                  const juce::String& serviceDomain, std::uint64_t ofGeneration)
{
    const auto result = context.get(address, connectionTimeoutMs, redirectsToFollow, maxFeedBytes);

    // A stopped download posts nothing; abandonDownload then discards the state along with its
    // waiting callbacks.
    if (context.shouldStop())
        return;

    Item item;

    // Any other outcome delivers the empty Item, so callers still get an answer.
    if (result.connected && result.status == 200)
    {
        const auto text = juce::String::fromUTF8(static_cast<const char*>(result.body.getData()),
                                                 (int)result.body.getSize());
        item = parseFeed(text.substring(0, maxFeedCharacters), serviceDomain);
    }

    juce::MessageManager::callAsync(
        [item, ofGeneration]
        {
            // Compared on the message thread, when the answer arrives: a release in between has
            // moved generation from, say, 0 to 1, and an answer marked 0 is dropped. Without this,
            // deliver would create a fresh state and fill it with the old answer.
            if (ofGeneration == generation())
                deliver(item);
        });
}

void deliver(const Item& item)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();
    s.cached = item;
    s.fetched = true;
    s.started = false;

    // Moved out before the calls: a callback may release the state, leaving s dangling, so the
    // loop uses only locals. fetched is already set, so a callback that fetches again is answered
    // from the cache.
    const auto callbacks = std::move(s.waiting);
    s.waiting.clear();
    const auto delivered = item; // the callbacks may fetch again or release the state

    for (const auto& callback : callbacks)
        if (callback)
            callback(delivered);
}

// Leaves a finished feed cached; only a state with a download under way is thrown away.
void abandonDownload()
{
    if (stateHolder() != nullptr && stateHolder()->started)
        releaseFeed();
}

void releaseFeed()
{
    // Raised even when no state exists; the waiting callbacks go with the state and are not
    // called.
    ++generation();
    stateHolder().reset();
}

} // namespace quorvane::news

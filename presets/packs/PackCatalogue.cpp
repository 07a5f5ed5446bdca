/*
 * Obtains the list of packs and hands it to whoever asks. loadCatalogue answers at once from
 * memory or the local test file; otherwise it queues the callback and starts a background request
 * if none is running. The request body fetches and parses away from the message thread, then posts
 * the list back to deliverCatalogue, which stores it and empties the queue. A generation number
 * travels with every request, and an answer whose number is no longer current is dropped.
 */
#include "PackCatalogue.h"

#include "presets/model/PresetJson.h"
#include "services/InstallationConfig.h"
#include "services/LastInstanceReleases.h"
#include "services/SettingsStore.h"
#include "services/input/GuardedJson.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <limits>
#include <memory>

namespace quorvane::packs
{

namespace
{

constexpr int nameLimit = 40;
constexpr int tagLimit = 40;
constexpr int blurbLimit = 160;
constexpr int listedNameLimit = 60;

struct CatalogueState
{
    std::vector<Pack> cached;
    bool loaded = false;
    bool downloading = false;
    std::vector<CatalogueCallback> waiting;
};

// Gives access to the holder without filling it, so teardown can look for a state without creating
// one.
std::unique_ptr<CatalogueState>& stateHolder()
{
    static std::unique_ptr<CatalogueState> holder;
    return holder;
}

void releaseCatalogueAtLastInstance()
{
    releaseCatalogueCallbackQueue();
    releasePackCatalogue();
}

// Creates the state on first use and registers its teardown at the same moment. After a release
// the next use creates and registers again.
CatalogueState& state()
{
    auto& holder = stateHolder();

    if (holder == nullptr)
    {
        holder = std::make_unique<CatalogueState>();
        services::releaseAtLastInstance(releaseCatalogueAtLastInstance);
    }

    return *holder;
}

// Counts releases and abandoned downloads, so that an answer from before one is recognised.
std::uint64_t& generation()
{
    // Kept outside CatalogueState because it has to survive the reset that it is there to detect.
    static std::uint64_t current = 0;
    return current;
}

// A JSON number (or numeric text) as an int, truncated; a huge or non-finite one must not reach an int
// conversion.
int integerOf(const juce::var& value)
{
    const double number = value;

    // NaN fails every comparison, so the clamp below would pass it through to the int conversion.
    // Other values are safe to clamp: 2.9 becomes 2 and 1e12 becomes 2147483647.
    if (std::isnan(number))
        return 0;

    return (int)juce::jlimit((double)std::numeric_limits<int>::min(), (double)std::numeric_limits<int>::max(),
                             number);
}

services::ArgbColour colourOf(const juce::var& value, services::ArgbColour fallback)
{
    const auto digits = value.toString().trim().removeCharacters("#");

    // Six characters must remain once "#" is removed: "#ff8800" is read, while the short form
    // "#f80" gives the fallback.
    if (digits.length() != 6)
        return fallback;

    return services::opaqueRgb((std::uint32_t)digits.getHexValue32());
}

Pack packOf(const juce::var& entry)
{
    Pack pack;
    const auto* object = entry.getDynamicObject();

    // An entry that is not an object leaves n at 0, which parseCatalogue then filters out.
    if (object == nullptr)
        return pack;

    const auto get = [object](const char* key) { return object->getProperty(key); };

    pack.n = integerOf(get("n"));
    pack.id = get("id").toString().trim();
    pack.name = get("name").toString().trim().substring(0, nameLimit);
    pack.tag = get("tag").toString().trim().substring(0, tagLimit);
    pack.blurb = get("blurb").toString().trim().substring(0, blurbLimit);

    if (object->hasProperty("color"))
        pack.color = colourOf(get("color"), pack.color);

    pack.count = integerOf(get("count"));

    // The name has to be read before this point, since each preview's category is built from it. A
    // missing or non-array value gives a null pointer and leaves the list empty.
    if (const auto* previews = get("preview").getArray())
        for (const auto& preview : *previews)
            pack.previews.push_back(presetFromJson(preview, "TRY: " + pack.name, 0));

    if (const auto* names = get("names").getArray())
        for (const auto& name : *names)
            pack.names.add(name.toString().substring(0, listedNameLimit));

    return pack;
}

void startDownload(CatalogueState& s)
{
    // Set before the request starts, so that further calls to loadCatalogue only join the queue.
    s.downloading = true;
    // Captured now, on the message thread; a release or abandonment at any later time makes this
    // copy differ from the current number.
    const auto ofThisState = generation();
    const auto address = services::InstallationConfig::load().serviceUrl("packs.json");

    const bool started = address.has_value() &&
                         services::startBackgroundRequest(
                             "QUORVANE packs", [url = *address, ofThisState](services::RequestContext& c)
                             { downloadCatalogue(c, url, ofThisState); });

    // Without a web service (or a thread) the store simply cannot be reached; the answer still comes
    // later, like a download's.
    if (!started)
        juce::MessageManager::callAsync(
            [ofThisState]
            {
                // Delivering a failure clears the downloading flag and leaves the catalogue
                // unloaded, so a later request tries again.
                if (ofThisState == generation())
                    deliverCatalogue({}, false);
            });
}

} // namespace

juce::File storeFolder()
{
    return settings::settingsFile().getParentDirectory();
}

std::vector<Pack> parseCatalogue(const juce::String& text)
{
    std::vector<Pack> packs;

    const auto root = services::parseGuardedJson(text);

    if (!root.isObject())
        return packs;

    if (const auto* entries = root["packs"].getArray())
        for (const auto& entry : *entries)
        {
            auto pack = packOf(entry);

            // A missing or unreadable n arrives here as 0 and drops the entry; the other entries
            // are still kept.
            if (pack.n >= 1 && pack.n <= 255 && pack.name.isNotEmpty())
                packs.push_back(std::move(pack));
        }

    return packs;
}

void loadCatalogue(CatalogueCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();

    if (s.loaded)
    {
        if (callback)
            callback(s.cached, true);
        return;
    }

    const auto testFile = storeFolder().getChildFile("packs-test.json");

    if (testFile.existsAsFile())
    {
        // The file counts as loaded whatever it holds: text that cannot be parsed gives an empty
        // list that stays until the state is released.
        s.cached = parseCatalogue(testFile.loadFileAsString());
        s.loaded = true;

        if (callback)
            callback(s.cached, true);
        return;
    }

    // Queued before the download starts. An empty callback is queued too and is skipped at
    // delivery.
    s.waiting.push_back(std::move(callback));

    if (!s.downloading)
        startDownload(s);
}

void downloadCatalogue(services::RequestContext& context, const juce::URL& address,
                       std::uint64_t ofGeneration)
{
    const auto result = context.get(address, connectionTimeoutMs, redirectsToFollow, maxCatalogueBytes);

    // Nothing is posted after a cancel, so the queue and the downloading flag stay as they are
    // until abandonCatalogueDownload or a release clears them.
    if (context.shouldStop())
        return;

    const bool obtained = result.connected && result.status == 200;
    std::vector<Pack> packs;

    if (obtained)
    {
        const auto text = juce::String::fromUTF8(static_cast<const char*>(result.body.getData()),
                                                 (int)result.body.getSize());
        // Parsing happens here in the background, so the message thread receives only the finished
        // list. The cut limits characters, where the request limited bytes.
        packs = parseCatalogue(text.substring(0, maxCatalogueCharacters));
    }

    juce::MessageManager::callAsync(
        [packs = std::move(packs), obtained, ofGeneration]() mutable
        {
            if (ofGeneration == generation())
                deliverCatalogue(std::move(packs), obtained);
        });
}

void deliverCatalogue(std::vector<Pack> packs, bool obtained)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();
    s.cached = std::move(packs);
    // A failed download stays unloaded, which lets the next loadCatalogue try again; an obtained
    // but empty list is kept.
    s.loaded = obtained;
    s.downloading = false;

    // The queue is emptied before any callback runs, so a callback that asks again joins a new
    // queue instead of changing the one being walked.
    auto callbacks = std::move(s.waiting);
    s.waiting.clear();

    // The callbacks may ask again (and so download again) or release the state meanwhile.
    const auto delivered = s.cached;

    for (const auto& callback : callbacks)
        if (callback)
            callback(delivered, obtained);
}

void abandonCatalogueDownload()
{
    auto& holder = stateHolder();

    if (holder == nullptr || !holder->downloading)
        return;

    // The running request cannot be taken back, but its answer will no longer match. Clearing the
    // flag lets the next caller start a new download at once.
    ++generation();
    holder->downloading = false;
    holder->waiting.clear();
}

void releaseCatalogueCallbackQueue()
{
    if (stateHolder() != nullptr)
        abandonCatalogueDownload();
}

void releasePackCatalogue()
{
    // Without this step a late answer would reach deliverCatalogue, which would create a new state
    // through state().
    ++generation();
    stateHolder().reset();
}

} // namespace quorvane::packs

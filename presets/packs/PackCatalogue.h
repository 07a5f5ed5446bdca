#pragma once

#include "presets/model/PresetData.h"
#include "services/ArgbColour.h"
#include "services/BackgroundRequests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The maker's pack catalogue, "packs.json" on the web service: fetched at most once at a time, kept for
// the rest of the process once obtained, and shared by every pack store of the process. A local
// "packs-test.json" in the store folder stands in for it. Message thread, except the download body.
namespace quorvane::packs
{

// One pack of the catalogue.
struct Pack
{
    int n = 0; // 1 to 255
    juce::String id;
    juce::String name;
    juce::String tag;
    juce::String blurb;
    services::ArgbColour color{0xffe3264f};
    int count = 0;
    std::vector<PresetData> previews; // category "TRY: " + name, pack 0
    juce::StringArray names;
};

// The catalogue and whether it was obtained.
using CatalogueCallback = std::function<void(const std::vector<Pack>&, bool)>;

inline constexpr int connectionTimeoutMs = 8000;
inline constexpr int redirectsToFollow = 5;
inline constexpr int maxCatalogueCharacters = 2000000;
// Room for 2,000,000 characters of UTF-8 text; the rest of a longer answer is never read.
inline constexpr size_t maxCatalogueBytes = 8000000;

// "QUORVANE" in the user's Music folder, the folder of "settings.xml". Never created here.
juce::File storeFolder();

// The packs of a catalogue text; an empty list for text that is not a catalogue. Pure.
std::vector<Pack> parseCatalogue(const juce::String& text);

// Calls the callback once on the message thread: before returning when the catalogue is in memory or
// the local test file exists, otherwise when the running download has been delivered.
void loadCatalogue(CatalogueCallback callback);

// The background download: GETs the catalogue and posts it to the message thread, unless cancelled.
void downloadCatalogue(services::RequestContext& context, const juce::URL& address, std::uint64_t generation);

// The download's completion: keeps the list and calls every waiting callback in order.
void deliverCatalogue(std::vector<Pack> packs, bool obtained);

// Teardown: a download cancelled while callers wait delivers nothing; the callers are dropped and the
// next request downloads again.
void abandonCatalogueDownload();

// Destroy the waiting callbacks and the cached catalogue (process exit, module unload, tests); a
// download still running then delivers nothing.
void releaseCatalogueCallbackQueue();
void releasePackCatalogue();

} // namespace quorvane::packs

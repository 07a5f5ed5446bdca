/*
 * Supplies pack pictures by id from memory, then disk, then the web service. The first cubeImage
 * call for an id that finds no usable file queues a download, and startWaitingDownloads starts
 * queued ones while slots are free. The request body posts its bytes to finishDownload on the
 * message thread, which frees the slot, lets storeCubeArrival decode, save and announce the
 * picture, and starts the next ones. As in the catalogue, a generation number makes answers from
 * before a release harmless.
 */
#include "CubeImageCache.h"

#include "CubePicture.h"
#include "presets/packs/PackCatalogue.h"
#include "services/AtomicFileWrite.h"
#include "services/InstallationConfig.h"
#include "services/LastInstanceReleases.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <memory>

namespace quorvane::packs
{

namespace
{

struct Download
{
    juce::String id;
    juce::File cacheFile;
};

struct CacheState
{
    CubeImageCache cache;
    std::deque<Download> waiting;
    int running = 0;
};

std::unique_ptr<CacheState>& stateHolder()
{
    static std::unique_ptr<CacheState> holder;
    return holder;
}

// Creates the cache on first use and registers its release; code that must not bring it back asks
// stateHolder() instead.
CacheState& state()
{
    auto& holder = stateHolder();

    if (holder == nullptr)
    {
        holder = std::make_unique<CacheState>();
        services::releaseAtLastInstance(releaseStoreArtworkCache);
    }

    return *holder;
}

// Counts releases, so that a download from before one is recognised.
std::uint64_t& generation()
{
    static std::uint64_t current = 0;
    return current;
}

void finishDownload(const juce::String& id, const juce::File& cacheFile, const juce::MemoryBlock& bytes);

void downloadPicture(services::RequestContext& context, const juce::URL& address, const Download& download,
                     std::uint64_t ofGeneration)
{
    const auto result = context.get(address, connectionTimeoutMs, redirectsToFollow, maxCubePictureBytes);

    if (context.shouldStop())
        return;

    juce::MemoryBlock bytes;

    // A failure is posted too, as empty bytes, because finishDownload has to run to free the slot.
    if (result.connected && result.status == 200)
        bytes = result.body;

    juce::MessageManager::callAsync(
        [download, bytes = std::move(bytes), ofGeneration]
        {
            if (ofGeneration == generation())
                finishDownload(download.id, download.cacheFile, bytes);
        });
}

void startWaitingDownloads()
{
    auto& s = state();

    while (s.running < maxCubeDownloads && !s.waiting.empty())
    {
        // A copy, since pop_front destroys the queued element.
        const auto download = s.waiting.front();
        s.waiting.pop_front();
        const auto address = services::InstallationConfig::load().serviceUrl(cubePicturePath(download.id));
        const auto ofThisState = generation();

        // Only a request that really started takes a slot. One that cannot start is dropped, its
        // id keeps the null image, and the loop goes on to the next.
        if (address.has_value() &&
            services::startBackgroundRequest(
                "QUORVANE cube", [url = *address, download, ofThisState](services::RequestContext& context)
                { downloadPicture(context, url, download, ofThisState); }))
            ++s.running;
    }
}

void finishDownload(const juce::String& id, const juce::File& cacheFile, const juce::MemoryBlock& bytes)
{
    auto& s = state();
    // The slot is freed before the picture is announced, because the listener may call cubeImage
    // and start downloads itself.
    s.running = juce::jmax(0, s.running - 1);
    // This runs the listener, so s may refer to a destroyed state afterwards and must not be used
    // again below.
    storeCubeArrival(id, cacheFile, bytes);

    // The listener may have released the cache.
    if (stateHolder() != nullptr)
        startWaitingDownloads();
}

bool isAsciiLetterOrDigit(juce::uint8 c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

CubeImageCache& cubeImageCache()
{
    return state().cache;
}

juce::File cubeCacheFile(const juce::String& id)
{
    const auto folder = storeFolder().getChildFile("cache").getChildFile("cubes");
    const auto name = juce::File::createLegalFileName(id) + ".png";

    // Joined by hand: JUCE reads a child name that starts with "~" as a path of its own.
    const juce::File file(folder.getFullPathName() + juce::File::getSeparatorString() + name);

    // File tidies the joined path, so both parts are compared with what was asked for. An empty
    // File turns the disk cache off for this id: nothing is found there and nothing is written.
    if (file.getParentDirectory() != folder || file.getFileName() != name)
        return {};

    return file;
}

juce::String cubePicturePath(const juce::String& id)
{
    juce::String escaped;
    const auto* utf8 = id.toRawUTF8();

    // Escapes byte by byte, so a character outside ASCII becomes several escapes: "a b" gives
    // "a%20b" and "é" gives "%C3%A9". A "/" becomes "%2F" and cannot add a path level.
    for (size_t i = 0; i < id.getNumBytesAsUTF8(); ++i)
    {
        const auto c = (juce::uint8)utf8[i];

        if (isAsciiLetterOrDigit(c) || juce::String(",$_-.*!'()").containsChar((juce::juce_wchar)c))
            escaped << (char)c;
        else
            escaped << "%" << juce::String::toHexString((int)c).paddedLeft('0', 2).toUpperCase();
    }

    return "packs/cubes/" + escaped + ".png";
}

juce::Image cubeImage(const juce::String& id)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& s = state();
    const auto found = s.cache.images.find(id);

    // A null entry counts as found, so an id is tried once and not on every repaint.
    if (found != s.cache.images.end())
        return found->second;

    // Creates the null entry that marks the id as asked for, before any download starts.
    auto& slot = s.cache.images[id];
    const auto file = cubeCacheFile(id);

    if (file.existsAsFile())
    {
        juce::MemoryBlock bytes;

        // The size is checked before the file is read into memory. A file that is too large or
        // does not decode falls through to a download, which replaces it if a good picture
        // arrives.
        if (file.getSize() <= (juce::int64)maxCubePictureBytes && file.loadFileAsData(bytes))
            slot = decodeCubePicture(bytes);

        if (slot.isValid())
            return slot;
    }

    s.waiting.push_back({id, file});
    startWaitingDownloads();
    return {};
}

void storeCubeArrival(const juce::String& id, const juce::File& cacheFile, const juce::MemoryBlock& bytes)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto picture = decodeCubePicture(bytes);

    // The null entry made by cubeImage stays, so the id is not asked for again before a release.
    if (!picture.isValid())
        return;

    // A failure to write leaves the picture in memory for this process.
    if (cacheFile != juce::File() && cacheFile.getParentDirectory().createDirectory())
        services::replaceFileBytes(cacheFile, bytes);

    auto& cache = state().cache;
    cache.images[id] = picture;

    if (cache.onArrival)
    {
        // The listener may replace itself or release the cache while it runs.
        const auto listener = cache.onArrival;
        listener();
    }
}

int pendingCubeDownloads()
{
    // Asking for the count does not create the cache.
    if (stateHolder() == nullptr)
        return 0;

    return stateHolder()->running + (int)stateHolder()->waiting.size();
}

void releaseStoreArtworkCache()
{
    // Without the new number, a late finishDownload would create the cache again through state().
    ++generation();
    stateHolder().reset();
}

} // namespace quorvane::packs

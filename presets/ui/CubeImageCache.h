#pragma once

#include "services/BackgroundRequests.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>

// Every pack's cube picture, "packs/cubes/<id>.png" on the web service: kept in memory for the process
// and in "cache/cubes" in the store folder between runs, fetched in the background the first time a
// pack is drawn. Message thread, except the download body.
namespace quorvane::packs
{

struct CubeImageCache
{
    // Called after a downloaded picture has been stored; the store opened last listens.
    std::function<void()> onArrival;
    // Every id asked for in this process; a null image while none is available (or none came).
    std::map<juce::String, juce::Image> images;
};

inline constexpr size_t maxCubePictureBytes = 3145728;
// Downloads running at once; the rest wait their turn in the order asked.
inline constexpr int maxCubeDownloads = 4;

CubeImageCache& cubeImageCache();

// The pack's picture, null while it is not available. Never waits for the network: the first ask
// reads the disk cache or starts the download.
juce::Image cubeImage(const juce::String& id);

// "cache/cubes/<legal id>.png" in the store folder, always directly inside "cubes" whatever the id
// holds ("~", "..", separators); ids that differ only in removed characters share one file.
juce::File cubeCacheFile(const juce::String& id);

// "packs/cubes/<id escaped for a path>.png".
juce::String cubePicturePath(const juce::String& id);

// A finished download (empty bytes after a failure): a picture that decodes is written to the cache
// file through a temporary file, stored and announced; anything else leaves the id without one.
void storeCubeArrival(const juce::String& id, const juce::File& cacheFile, const juce::MemoryBlock& bytes);

// Downloads asked for and not yet finished, running or waiting.
int pendingCubeDownloads();

// Destroys the cache, its listener and the waiting downloads (process exit, module unload, tests); a
// download still running then delivers nothing.
void releaseStoreArtworkCache();

} // namespace quorvane::packs

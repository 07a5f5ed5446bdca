/*
 * Keeps a process-wide list of functions that free what features hold, and runs them when asked.
 * Features may add themselves from any thread; the list is guarded by one mutex, which is not held
 * while the functions run.
 */
#include "LastInstanceReleases.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace quorvane::services
{

namespace
{

struct Releases
{
    std::mutex lock;
    std::vector<ReleaseFunction> functions;
};

// Built on first use, so a feature can register even during static initialisation.
Releases& releases()
{
    static Releases all;
    return all;
}

} // namespace

void releaseAtLastInstance(ReleaseFunction release)
{
    if (release == nullptr)
        return;

    auto& all = releases();
    const std::lock_guard<std::mutex> guard(all.lock);

    // The linear search keeps the order of first registration, which a set would lose.
    if (std::find(all.functions.begin(), all.functions.end(), release) == all.functions.end())
        all.functions.push_back(release);
}

void releaseAtLastInstanceNow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::vector<ReleaseFunction> functions;

    {
        auto& all = releases();
        const std::lock_guard<std::mutex> guard(all.lock);
        functions = all.functions;
    }

    // Outside the lock: a release may make something again and so add itself.
    for (const auto release : functions)
        release();
}

} // namespace quorvane::services

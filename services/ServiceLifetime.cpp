#include "ServiceLifetime.h"

#include "BackgroundRequests.h"
#include "LastInstanceReleases.h"
#include "NewsFeed.h"
#include "UsageStatistics.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace quorvane::services
{

namespace
{

std::atomic<int>& instanceCount()
{
    static std::atomic<int> count{0};
    return count;
}

} // namespace

ServiceLifetime::ServiceLifetime()
{
    ++instanceCount();
}

ServiceLifetime::~ServiceLifetime()
{
    if (--instanceCount() > 0)
        return;

    stopBackgroundRequests(shutdownTimeoutMs);

    // The usage state belongs to the message thread; elsewhere the batch's own answer, if it still
    // arrives, settles it.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        usage::abandonBatch();
        news::abandonDownload();
        releaseAtLastInstanceNow();
    }
}

int ServiceLifetime::instances() noexcept
{
    return instanceCount().load();
}

} // namespace quorvane::services

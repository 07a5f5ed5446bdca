#pragma once

#include "BackgroundRequests.h"
#include "UsageState.h"

// Opt-in anonymous usage statistics. Events are kept in memory while the user has not decided,
// dropped once they refused, and posted in batches to the web service's "api/usage" after they
// agreed; with consent, unsent events outlive an editor in "usage-queue.json". Everything here runs
// on the message thread except sendBatch.
namespace quorvane::usage
{

inline constexpr int maxQueuedEvents = 500;
inline constexpr int flushThreshold = 40;

// The state of the process, made on first use.
State& state();

// Destroys the state (process exit, module unload); the next use starts afresh.
void releaseState();

// 1 agreed, 0 refused, -1 undecided; read from setting "usage_ok" once, then from the cache.
int consent();

// Stores the user's choice. Agreeing records "optin" and sends the waiting events; refusing drops
// them and deletes the queue file.
void setConsent(bool agree);

// The 16-character anonymous identifier, made and stored on first need.
juce::String anonymousId();

// Records one event unless the user refused; keeps at most 500, the oldest dropped first.
void track(const juce::String& name, const juce::String& detail);

// Starts a batch of up to 200 events when the user agreed (read again from the settings, since the
// other deliverable may have changed it), none is in flight, events wait and the installation names
// the web service. Without a service address the events simply wait.
void flush();

// Puts the events of the queue file back in front of the queue (with consent) and deletes the file.
void restoreQueue();

// For an editor that closes: with consent (read again from the settings), moves the waiting events
// into the queue file, merged with what it already holds. Events of a batch in flight stay until its
// answer; events whose write failed stay in memory.
void saveQueue();

// The background part of a batch: posts the body and hands the outcome to the message thread.
void sendBatch(services::RequestContext& context, const juce::URL& address, const juce::String& body,
               std::uint64_t batch);

// The outcome of a batch, on the message thread: success removes exactly the events it carried.
void batchFinished(bool ok, std::uint64_t batch);

// Teardown: the batch in flight, if any, will not answer; it counts as failed.
void abandonBatch();

} // namespace quorvane::usage

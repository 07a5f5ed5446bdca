#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace quorvane::services
{

struct HttpResult
{
    bool connected = false;
    int status = 0;

    // The success rule of every post: the connection opened and the status is 2xx.
    bool succeeded() const noexcept { return connected && status >= 200 && status <= 299; }
};

// What a background request sees of its thread: whether it should stop, and HTTP calls that a
// cancellation interrupts. Cancel may be called from any thread.
class RequestContext
{
public:
    bool shouldStop() const noexcept { return stopRequested.load(); }
    void cancel();

    // POSTs the text as UTF-8 with the header "Content-Type: application/json" and nothing else of
    // our own; the response body is not read.
    HttpResult postJson(const juce::URL& url, const juce::String& body, int connectionTimeoutMs,
                        int redirectsToFollow);

private:
    std::atomic<bool> stopRequested{false};
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
};

// Runs the job on a new short-lived thread and returns at once; false when no thread could be
// started (the job does not run). A job hands its result to the message thread itself (one
// asynchronous message) and touches no shared state.
bool startBackgroundRequest(const juce::String& threadName, std::function<void(RequestContext&)> job);

// Cancels every running request and waits up to timeoutMs in all for their threads to end, so none
// outlives the module. Returns false when a thread was still running at the time-out; it is then left
// to finish on its own.
bool stopBackgroundRequests(int timeoutMs);

// Threads started and not yet finished.
int runningBackgroundRequests();

} // namespace quorvane::services

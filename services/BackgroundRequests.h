#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <optional>

namespace quorvane::services
{

struct HttpResult
{
    bool connected = false;
    int status = 0;
    // What a GET read of the answer's body (at most its byte limit); empty for a post.
    juce::MemoryBlock body;
    // The body went on past the limit; reading stopped there.
    bool bodyCut = false;

    // The success rule of every post: the connection opened and the status is 2xx.
    bool succeeded() const noexcept { return connected && status >= 200 && status <= 299; }
};

// What a background request sees of its thread: whether it should stop, and HTTP calls that a
// cancellation interrupts. Cancel may be called from any thread.
//
// Redirects are followed by these calls themselves, never by the HTTP library: at most
// redirectsToFollow of them, each only to https on the first address's own host (or, for a plain
// http loopback address in a test, to that same origin). A post follows only 307 and 308, posted
// again; any other redirect of a post, or one that breaks the rule, ends the call with the redirect's
// status, which never counts as success.
class RequestContext
{
public:
    bool shouldStop() const noexcept { return stopRequested.load(); }
    void cancel();

    // POSTs the text as UTF-8 with the header "Content-Type: application/json" and nothing else of
    // our own; the response body is not read.
    HttpResult postJson(const juce::URL& url, const juce::String& body, int connectionTimeoutMs,
                        int redirectsToFollow);

    // GETs the address without extra headers and reads at most maxBodyBytes of the answer's body,
    // so an endless answer costs no more memory than that.
    HttpResult get(const juce::URL& url, int connectionTimeoutMs, int redirectsToFollow, size_t maxBodyBytes);

private:
    HttpResult exchange(const juce::URL& url, const juce::String* postBody, int connectionTimeoutMs,
                        int redirectsToFollow, size_t maxBodyBytes);

    std::atomic<bool> stopRequested{false};
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;
};

// Where a redirect from the first address of a request may lead (the rule above); the location may
// be relative to the current address.
std::optional<juce::String> redirectTarget(const juce::String& firstAddress,
                                           const juce::String& currentAddress, const juce::String& location);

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

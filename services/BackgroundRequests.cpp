/*
 * Runs HTTP jobs on threads of their own and lets them be cancelled from outside. A process-wide
 * registry owns the threads; each thread owns the context its job makes requests with. Cancelling
 * sets a flag and also cancels the stream in use, so a job blocked in the network wakes up.
 * Redirects are followed here one hop at a time, because each target has to pass a check against
 * the first address.
 */
#include "BackgroundRequests.h"

#include "InstallationConfig.h"

#include <memory>
#include <mutex>
#include <vector>

namespace quorvane::services
{

namespace
{

constexpr int epilogueTimeoutMs = 200;
constexpr int exitTimeoutMs = 3000;

// Lets a cancellation end the upload of a post as well as its wait for an answer.
class StopListener : public juce::WebInputStream::Listener
{
public:
    // Keeps a reference, so the context must outlive the listener; here the listener is a local of
    // the context's own method.
    explicit StopListener(const RequestContext& contextToWatch) : context(contextToWatch) {}

    bool postDataSendProgress(juce::WebInputStream&, int, int) override { return !context.shouldStop(); }

private:
    const RequestContext& context;
};

bool isRedirect(int status) noexcept
{
    // Other 3xx codes, such as 304, count as final answers.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme and authority, lower-cased: "https://host:port".
juce::String originOf(const juce::String& address)
{
    const auto scheme = address.upToFirstOccurrenceOf("://", true, false);
    const auto authority = address.fromFirstOccurrenceOf("://", false, false)
                               .upToFirstOccurrenceOf("/", false, false)
                               .upToFirstOccurrenceOf("?", false, false)
                               .upToFirstOccurrenceOf("#", false, false);
    return (scheme + authority).toLowerCase();
}

constexpr size_t readChunkBytes = 8192;

void readBody(juce::WebInputStream& stream, HttpResult& result, size_t maxBodyBytes,
              const RequestContext& context)
{
    char chunk[readChunkBytes];

    while (result.body.getSize() < maxBodyBytes && !context.shouldStop())
    {
        // Never asks for more than the limit leaves: with a limit of 10000 bytes the second read
        // wants at most 1808.
        const auto wanted = juce::jmin(sizeof(chunk), maxBodyBytes - result.body.getSize());
        const int got = stream.read(chunk, (int)wanted);

        if (got <= 0)
            break;

        result.body.append(chunk, (size_t)got);
    }

    // A body that ends exactly at the limit is complete, so reaching the limit alone does not
    // count as cut.
    result.bodyCut = result.body.getSize() >= maxBodyBytes && !stream.isExhausted();
}

class RequestThread : public juce::Thread
{
public:
    RequestThread(const juce::String& name, std::function<void(RequestContext&)> jobToRun)
        : juce::Thread(name), job(std::move(jobToRun))
    {
    }

    // Waits without a time limit instead of killing the thread, so destroy this object only once
    // the job is done or sure to end.
    ~RequestThread() override { stopThread(-1); }

    void run() override
    {
        job(context);
        // Frees whatever the job captured on this thread, before the flag is set. Whoever sees the
        // flag knows that the captures are gone too.
        job = nullptr;
        finished = true;
    }

    void cancel()
    {
        signalThreadShouldExit();
        context.cancel();
    }

    bool hasFinished() const noexcept { return finished.load(); }

private:
    std::function<void(RequestContext&)> job;
    RequestContext context;
    std::atomic<bool> finished{false};
};

// Every request thread of the process, so that teardown can cancel and join them.
class RequestRegistry
{
public:
    static RequestRegistry& instance()
    {
        // Built on first use and destroyed at process exit, which runs the final stopAll.
        static RequestRegistry registry;
        return registry;
    }

    bool start(const juce::String& name, std::function<void(RequestContext&)> job)
    {
        auto thread = std::make_unique<RequestThread>(name, std::move(job));
        const std::lock_guard<std::mutex> guard(mutex);
        // Ended threads are collected here, at the next start, since a thread cannot delete its
        // own object. Their destructors wait at most for the thread's last few steps.
        releaseFinished();

        // On failure the job is dropped without having run.
        if (!thread->startThread())
            return false;

        threads.push_back(std::move(thread));
        return true;
    }

    bool stopAll(int timeoutMs)
    {
        std::vector<std::unique_ptr<RequestThread>> stopping;

        {
            const std::lock_guard<std::mutex> guard(mutex);
            // Taking the list out keeps the lock short: the waiting below happens without the
            // mutex, so start and running are not blocked by it.
            stopping.swap(threads);
        }

        // Everything is cancelled before anything is awaited, so the threads wind down side by
        // side.
        for (auto& thread : stopping)
            thread->cancel();

        // One deadline for all: if the first thread uses 2000 of 3000 ms, the rest share the
        // remaining 1000. A negative timeout counts as 0.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax(0, timeoutMs);
        bool allEnded = true;

        for (auto& thread : stopping)
        {
            // The job's own end is awaited first: its flag orders everything the job did before the
            // thread object goes. Past that only the thread's brief epilogue remains.
            while (!thread->hasFinished() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep(1);

            if (!thread->hasFinished() || !thread->waitForThreadToExit(epilogueTimeoutMs))
            {
                // Deleting it would wait for ever; it ends by itself once its connection gives up.
                thread.release();
                allEnded = false;
            }
        }

        return allEnded;
    }

    int running()
    {
        const std::lock_guard<std::mutex> guard(mutex);
        int count = 0;

        // Ended threads stay in the list until the next start, so the list's size would count too
        // many.
        for (const auto& thread : threads)
            count += thread->hasFinished() ? 0 : 1;

        return count;
    }

    // At the process's exit: a thread left running would wait out its connection time-out inside the
    // thread object's destructor, or run on into unloaded code.
    ~RequestRegistry() { stopAll(exitTimeoutMs); }

private:
    void releaseFinished()
    {
        // The caller must hold the mutex.
        threads.erase(std::remove_if(threads.begin(), threads.end(),
                                     [](const auto& thread) { return thread->hasFinished(); }),
                      threads.end());
    }

    std::mutex mutex;
    std::vector<std::unique_ptr<RequestThread>> threads;
};

} // namespace

void RequestContext::cancel()
{
    // The lock keeps the stream alive during the call below: the stream is a local of exchange,
    // which clears the pointer under this lock before the stream goes.
    const juce::ScopedLock guard(streamLock);
    stopRequested = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

HttpResult RequestContext::postJson(const juce::URL& url, const juce::String& body, int connectionTimeoutMs,
                                    int redirectsToFollow)
{
    // The limit of 0 is not used, as a post's answer is judged by its status and its body is not
    // read.
    return exchange(url, &body, connectionTimeoutMs, redirectsToFollow, 0);
}

HttpResult RequestContext::get(const juce::URL& url, int connectionTimeoutMs, int redirectsToFollow,
                               size_t maxBodyBytes)
{
    return exchange(url, nullptr, connectionTimeoutMs, redirectsToFollow, maxBodyBytes);
}

HttpResult RequestContext::exchange(const juce::URL& url, const juce::String* postBody,
                                    int connectionTimeoutMs, int redirectsToFollow, size_t maxBodyBytes)
{
    // Kept for the whole chain, so that each hop is compared with where the request began and not
    // just with the hop before.
    const auto first = url.toString(true);
    auto current = url;

    for (int hop = 0;; ++hop)
    {
        juce::WebInputStream stream(postBody != nullptr ? current.withPOSTData(*postBody) : current,
                                    postBody != nullptr);

        if (postBody != nullptr)
            stream.withExtraHeaders("Content-Type: application/json");

        stream.withConnectionTimeout(connectionTimeoutMs);
        // Redirects must come back as plain answers, or they would be followed without passing
        // redirectTarget.
        stream.withNumRedirectsToFollow(0);

        {
            const juce::ScopedLock guard(streamLock);

            // Checked under the lock that publishes the stream. A cancel either came earlier and
            // is seen here, or comes later and finds the stream.
            if (shouldStop())
                return {};

            activeStream = &stream;
        }

        // Has to run on each way out of this iteration once the stream is published, or cancel
        // would reach a destroyed stream.
        const auto forget = [this]
        {
            const juce::ScopedLock guard(streamLock);
            activeStream = nullptr;
        };

        StopListener listener(*this);
        HttpResult result;
        result.connected = stream.connect(&listener) && !stream.isError() && !shouldStop();
        result.status = result.connected ? stream.getStatusCode() : 0;

        if (!result.connected)
        {
            forget();
            return result;
        }

        if (isRedirect(result.status))
        {
            // These two codes ask for the same method and body again. After 301, 302 or 303 a post
            // ends and the caller gets the redirect status itself.
            const bool repostable = result.status == 307 || result.status == 308;
            const auto location = stream.getResponseHeaders()["Location"];
            forget();

            // With redirectsToFollow at 2, hops 0 and 1 may be followed and hop 2 is returned, so
            // three requests go out at most.
            if (hop >= redirectsToFollow || (postBody != nullptr && !repostable))
                return result;

            const auto next = redirectTarget(first, current.toString(true), location);

            // A refused target is not a connection failure: the result keeps the redirect's
            // status, with an empty body.
            if (!next.has_value())
                return result;

            current = juce::URL(*next);
            continue;
        }

        if (postBody == nullptr)
            readBody(stream, result, maxBodyBytes, *this);

        // A cancelled request delivers nothing of what it read.
        if (shouldStop())
            result = {};

        forget();
        return result;
    }
}

// Resolves a Location header against the current address, then accepts the result only if it stays
// where the first request went. An empty optional means the redirect must not be followed.
std::optional<juce::String> redirectTarget(const juce::String& firstAddress,
                                           const juce::String& currentAddress, const juce::String& location)
{
    const auto trimmed = location.trim();

    // Any other scheme is refused, not taken for a relative path.
    const auto beforePath = trimmed.substring(
        0, trimmed.indexOfAnyOf("/?#") < 0 ? trimmed.length() : trimmed.indexOfAnyOf("/?#"));

    // A colon counts as a scheme only before the first slash, question mark or hash: "mailto:x" is
    // refused, while "a/b:c" is a relative path.
    if (trimmed.isEmpty() || (beforePath.containsChar(':') && !trimmed.startsWithIgnoreCase("https://") &&
                              !trimmed.startsWithIgnoreCase("http://")))
        return std::nullopt;

    juce::String target;

    if (trimmed.startsWithIgnoreCase("https://") || trimmed.startsWithIgnoreCase("http://"))
        target = trimmed;
    else if (trimmed.startsWith("//"))
        target = currentAddress.upToFirstOccurrenceOf("//", false, false) + trimmed;
    else if (trimmed.startsWithChar('/'))
        target = originOf(currentAddress) + trimmed;
    else
    {
        // The query goes first because it may hold slashes: from path /a/b?x=1/2, the location "c"
        // must give /a/c.
        const auto path =
            currentAddress.upToFirstOccurrenceOf("?", false, false).upToFirstOccurrenceOf("#", false, false);
        target = path.upToLastOccurrenceOf("/", true, false) + trimmed;
    }

    // The fragment is cut just for this check; the returned target keeps it.
    const auto host = acceptedAddressHost(target.upToFirstOccurrenceOf("#", false, false), true);

    if (host.isEmpty())
        return std::nullopt;

    // A chain begun over https stays on https and on the same host, so it cannot drop to plain
    // http.
    const bool sameHostOverHttps = firstAddress.startsWithIgnoreCase("https://") &&
                                   target.startsWithIgnoreCase("https://") &&
                                   host == acceptedAddressHost(firstAddress, true);
    // A chain begun over http must keep scheme, host and port alike, which also rules out a move
    // to https.
    const bool sameTestOrigin =
        firstAddress.startsWithIgnoreCase("http://") && originOf(target) == originOf(firstAddress);

    if (!sameHostOverHttps && !sameTestOrigin)
        return std::nullopt;

    return target;
}

bool startBackgroundRequest(const juce::String& threadName, std::function<void(RequestContext&)> job)
{
    return RequestRegistry::instance().start(threadName, std::move(job));
}

// Covers the requests registered at the time of the call. The registry does not close, so new ones
// can be started afterwards.
bool stopBackgroundRequests(int timeoutMs)
{
    return RequestRegistry::instance().stopAll(timeoutMs);
}

int runningBackgroundRequests()
{
    return RequestRegistry::instance().running();
}

} // namespace quorvane::services

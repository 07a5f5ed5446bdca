#include "BackgroundRequests.h"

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
    explicit StopListener(const RequestContext& contextToWatch) : context(contextToWatch) {}

    bool postDataSendProgress(juce::WebInputStream&, int, int) override { return !context.shouldStop(); }

private:
    const RequestContext& context;
};

class RequestThread : public juce::Thread
{
public:
    RequestThread(const juce::String& name, std::function<void(RequestContext&)> jobToRun)
        : juce::Thread(name), job(std::move(jobToRun))
    {
    }

    ~RequestThread() override { stopThread(-1); }

    void run() override
    {
        job(context);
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
        static RequestRegistry registry;
        return registry;
    }

    bool start(const juce::String& name, std::function<void(RequestContext&)> job)
    {
        auto thread = std::make_unique<RequestThread>(name, std::move(job));
        const std::lock_guard<std::mutex> guard(mutex);
        releaseFinished();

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
            stopping.swap(threads);
        }

        for (auto& thread : stopping)
            thread->cancel();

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
    const juce::ScopedLock guard(streamLock);
    stopRequested = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

HttpResult RequestContext::postJson(const juce::URL& url, const juce::String& body, int connectionTimeoutMs,
                                    int redirectsToFollow)
{
    juce::WebInputStream stream(url.withPOSTData(body), false);
    stream.withExtraHeaders("Content-Type: application/json");
    stream.withConnectionTimeout(connectionTimeoutMs);
    stream.withNumRedirectsToFollow(redirectsToFollow);

    {
        const juce::ScopedLock guard(streamLock);

        if (shouldStop())
            return {};

        activeStream = &stream;
    }

    StopListener listener(*this);
    HttpResult result;
    result.connected = stream.connect(&listener) && !stream.isError() && !shouldStop();
    result.status = result.connected ? stream.getStatusCode() : 0;

    const juce::ScopedLock guard(streamLock);
    activeStream = nullptr;
    return result;
}

bool startBackgroundRequest(const juce::String& threadName, std::function<void(RequestContext&)> job)
{
    return RequestRegistry::instance().start(threadName, std::move(job));
}

bool stopBackgroundRequests(int timeoutMs)
{
    return RequestRegistry::instance().stopAll(timeoutMs);
}

int runningBackgroundRequests()
{
    return RequestRegistry::instance().running();
}

} // namespace quorvane::services

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <map>
#include <vector>

namespace quorvane::test
{

// One request as the server received it.
struct RecordedRequest
{
    juce::String method;
    juce::String path;
    // Header lines in arrival order, names as sent.
    std::vector<std::pair<juce::String, juce::String>> headers;
    juce::MemoryBlock body;

    // The value of the first header of that name (case-insensitive), or empty.
    juce::String header(const juce::String& name) const;
    bool hasHeader(const juce::String& name) const;
    juce::String bodyText() const { return body.toString(); }
};

// How the server answers requests for one path.
struct LoopbackAnswer
{
    int status = 200;
    // Extra header lines (such as "Location"), sent after Content-Length.
    std::vector<std::pair<juce::String, juce::String>> headers;
    juce::MemoryBlock body;
    // Sends the body over and over without a length until the client goes away.
    bool endless = false;

    static LoopbackAnswer text(int status, const juce::String& bodyText);
    static LoopbackAnswer redirect(int status, const juce::String& location);
};

// A small HTTP/1.1 server on 127.0.0.1 for tests of network code. It serves one connection at a
// time on its own thread, records every request and answers with the path's answer when one is set,
// otherwise with a configurable status and an empty body, closing the connection afterwards. In
// stalling mode it reads requests and never answers, for time-out and cancellation tests.
class LoopbackHttpServer : private juce::Thread
{
public:
    // Listens on a free port (or the given one) at once.
    explicit LoopbackHttpServer(int port = 0);
    ~LoopbackHttpServer() override;

    bool isListening() const noexcept { return listening; }
    int port() const noexcept { return boundPort; }
    // "http://127.0.0.1:<port>/"
    juce::String baseUrl() const;

    // The status of every answer that no queued status claims (200 initially).
    void setStatus(int status);
    // Statuses for the next answers, in order; then the default again.
    void queueStatuses(std::initializer_list<int> statuses);
    void setStalling(bool shouldStall);
    // The answer for requests of this path ("/news.json"); it takes precedence over the statuses.
    void setAnswer(const juce::String& path, LoopbackAnswer answer);
    // Bytes written by endless answers so far.
    std::size_t endlessBytesSent() const noexcept { return endlessSent.load(); }

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Waits (without dispatching messages) until at least count requests arrived.
    bool waitForRequests(std::size_t count, int timeoutMs) const;

    void stop();

    // A loopback port on which nothing listens (a connection there is refused).
    static int refusingPort();

private:
    void run() override;
    void serve(juce::StreamingSocket& connection);
    int nextStatus();
    void sendEndless(juce::StreamingSocket& connection, const LoopbackAnswer& answer);

    juce::StreamingSocket listener;
    bool listening = false;
    int boundPort = 0;

    mutable juce::CriticalSection lock;
    std::vector<RecordedRequest> received;
    std::deque<int> queuedStatuses;
    int defaultStatus = 200;
    std::map<juce::String, LoopbackAnswer> answers;
    std::atomic<bool> stalling{false};
    std::atomic<std::size_t> endlessSent{0};
};

} // namespace quorvane::test

#include "LoopbackHttpServer.h"

#include <cerrno>

#include <sys/socket.h>

#include <memory>
#include <optional>

namespace quorvane::test
{

namespace
{

// Limits each wait for more bytes, not the whole request, and stays below the 5000 ms that stop()
// allows the thread.
constexpr int readTimeoutMs = 3000;

const char* reasonPhrase(int status)
{
    switch (status)
    {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// A write that fails instead of raising SIGPIPE when the client has gone.
int writeQuietly(juce::StreamingSocket& connection, const void* data, int size)
{
    return (int)::send(connection.getRawSocketHandle(), data, (size_t)size, MSG_NOSIGNAL);
}

} // namespace

// The length is in UTF-8 bytes, not characters, since Content-Length is taken from the body's
// size: "é" counts as 2.
LoopbackAnswer LoopbackAnswer::text(int status, const juce::String& bodyText)
{
    LoopbackAnswer answer;
    answer.status = status;
    answer.body.append(bodyText.toRawUTF8(), bodyText.getNumBytesAsUTF8());
    return answer;
}

LoopbackAnswer LoopbackAnswer::redirect(int status, const juce::String& location)
{
    LoopbackAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Location", location);
    return answer;
}

// The first match wins, ignoring case. A missing header and an empty one both give an empty
// string; hasHeader tells them apart.
juce::String RecordedRequest::header(const juce::String& name) const
{
    for (const auto& [key, value] : headers)
        if (key.equalsIgnoreCase(name))
            return value;

    return {};
}

bool RecordedRequest::hasHeader(const juce::String& name) const
{
    for (const auto& entry : headers)
        if (entry.first.equalsIgnoreCase(name))
            return true;

    return false;
}

// The thread starts only if the port could be bound. The port is read back from the socket because
// asking for port 0 lets the system choose one.
LoopbackHttpServer::LoopbackHttpServer(int port) : juce::Thread("loopback http")
{
    listening = listener.createListener(port, "127.0.0.1");

    if (listening)
    {
        boundPort = listener.getBoundPort();
        startThread();
    }
}

// The thread must have ended before the members go, as run() uses the listener and the lock.
LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

juce::String LoopbackHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String(boundPort) + "/";
}

void LoopbackHttpServer::setStatus(int status)
{
    const juce::ScopedLock guard(lock);
    defaultStatus = status;
}

// Used up one per request without an answer of its own: after {500, 404} the third such request
// gets the default again.
void LoopbackHttpServer::queueStatuses(std::initializer_list<int> statuses)
{
    const juce::ScopedLock guard(lock);
    queuedStatuses.insert(queuedStatuses.end(), statuses.begin(), statuses.end());
}

// Switching this off releases a request that is being held, which then gets its normal answer.
void LoopbackHttpServer::setStalling(bool shouldStall)
{
    stalling = shouldStall;
}

// The path must equal the request's target exactly, with its leading slash and any query string.
void LoopbackHttpServer::setAnswer(const juce::String& path, LoopbackAnswer answer)
{
    const juce::ScopedLock guard(lock);
    answers[path] = std::move(answer);
}

// Returns a copy, so the caller can walk it while the server records more.
std::vector<RecordedRequest> LoopbackHttpServer::requests() const
{
    const juce::ScopedLock guard(lock);
    return received;
}

std::size_t LoopbackHttpServer::requestCount() const
{
    const juce::ScopedLock guard(lock);
    return received.size();
}

// Requests are recorded before they are answered, so true does not mean that the client has its
// reply yet.
bool LoopbackHttpServer::waitForRequests(std::size_t count, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    while (requestCount() < count)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep(2);
    }

    return true;
}

void LoopbackHttpServer::stop()
{
    // The flag has to be set before the listener closes, so that the thread leaves its loop when
    // accept wakes up.
    signalThreadShouldExit();
    listener.close(); // wakes the blocking accept
    stopThread(5000);
    listening = false;
}

// Binds a port and lets it go again, so that a connection to it finds no listener. The number is
// read while the server still runs.
int LoopbackHttpServer::refusingPort()
{
    LoopbackHttpServer server;
    const int port = server.port();
    server.stop();
    return port;
}

int LoopbackHttpServer::nextStatus()
{
    const juce::ScopedLock guard(lock);

    if (queuedStatuses.empty())
        return defaultStatus;

    const int status = queuedStatuses.front();
    queuedStatuses.pop_front();
    return status;
}

void LoopbackHttpServer::run()
{
    while (!threadShouldExit())
    {
        // Connections are served one at a time, so a stalled one keeps later clients waiting. The
        // pointer closes the connection at the end of each round.
        std::unique_ptr<juce::StreamingSocket> connection(listener.waitForNextConnection());

        if (connection == nullptr || threadShouldExit())
            break;

        serve(*connection);
    }
}

void LoopbackHttpServer::serve(juce::StreamingSocket& connection)
{
    juce::MemoryBlock incoming;
    char buffer[4096];

    const auto readSome = [&]
    {
        if (connection.waitUntilReady(true, readTimeoutMs) != 1)
            return false;

        // The last argument makes read return with what is there; otherwise it would wait for 4096
        // bytes that a short request never sends.
        const int got = connection.read(buffer, (int)sizeof(buffer), false);

        if (got <= 0)
            return false;

        incoming.append(buffer, (size_t)got);
        return true;
    };

    const auto headerEnd = [&]() -> int
    {
        const auto text = juce::String::fromUTF8((const char*)incoming.getData(), (int)incoming.getSize());
        return text.indexOf("\r\n\r\n");
    };

    // A client that goes quiet before the blank line is neither recorded nor answered.
    while (headerEnd() < 0)
        if (!readSome())
            return;

    // The search gives a character index, which equals the byte offset as long as the header is
    // ASCII; 4 skips the blank line, so an index of 60 puts the body at 64.
    const int headerBytes = headerEnd() + 4;
    const auto head = juce::String::fromUTF8((const char*)incoming.getData(), headerBytes);
    auto lines = juce::StringArray::fromLines(head);
    lines.removeEmptyStrings();

    RecordedRequest request;
    const auto requestLine = juce::StringArray::fromTokens(lines[0], " ", {});
    request.method = requestLine[0];
    request.path = requestLine[1];

    for (int i = 1; i < lines.size(); ++i)
        request.headers.emplace_back(lines[i].upToFirstOccurrenceOf(":", false, false).trim(),
                                     lines[i].fromFirstOccurrenceOf(":", false, false).trim());

    // Such a client holds its body back until it sees this reply, so it must go out before the
    // body is read.
    if (request.header("Expect").equalsIgnoreCase("100-continue"))
        connection.write("HTTP/1.1 100 Continue\r\n\r\n", 25);

    // A missing header gives 0, and a negative number is raised to 0 before the cast could make it
    // huge.
    const auto bodyLength = (size_t)juce::jmax(0, request.header("Content-Length").getIntValue());

    while (incoming.getSize() < (size_t)headerBytes + bodyLength)
        if (!readSome())
            break;

    // A body cut short is recorded as far as it came, and bytes beyond Content-Length are dropped.
    request.body.append(static_cast<const char*>(incoming.getData()) + headerBytes,
                        juce::jmin(bodyLength, incoming.getSize() - (size_t)headerBytes));

    {
        // Recording comes before the stall and the answer, so a test can see a request that is
        // still being held.
        const juce::ScopedLock guard(lock);
        received.push_back(std::move(request));
    }

    if (stalling)
    {
        // Hold the connection open without a word until stopped or released.
        while (stalling && !threadShouldExit())
            juce::Thread::sleep(5);

        if (threadShouldExit())
            return;
    }

    std::optional<LoopbackAnswer> answer;

    {
        const juce::ScopedLock guard(lock);
        // The request was moved into the list, so its path is read from there; the last entry is
        // this one because only the server thread appends.
        const auto found = answers.find(received.back().path);

        if (found != answers.end())
            answer = found->second;
    }

    if (!answer.has_value())
    {
        // Only here is a queued status taken, so paths with their own answer leave the queue
        // alone.
        answer = LoopbackAnswer{};
        answer->status = nextStatus();
    }

    if (answer->endless)
    {
        sendEndless(connection, *answer);
        return;
    }

    auto reply = "HTTP/1.1 " + juce::String(answer->status) + " " + reasonPhrase(answer->status) +
                 "\r\nContent-Length: " + juce::String((juce::int64)answer->body.getSize()) + "\r\n";

    for (const auto& [name, value] : answer->headers)
        reply << name << ": " << value << "\r\n";

    reply << "Connection: close\r\n\r\n";
    writeQuietly(connection, reply.toRawUTF8(), (int)reply.getNumBytesAsUTF8());

    // A large body may go out in several parts.
    const auto* bytes = static_cast<const char*>(answer->body.getData());
    for (size_t sent = 0; sent < answer->body.getSize() && !threadShouldExit();)
    {
        // The short wait lets the loop notice a stop even if the client has ceased reading.
        if (connection.waitUntilReady(false, 200) != 1)
            continue;

        const int wrote = writeQuietly(connection, bytes + sent, (int)(answer->body.getSize() - sent));

        // A full send buffer is no failure: sent stays as it was and the same part is tried again.
        if (wrote <= 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            break;

        sent += (size_t)juce::jmax(0, wrote);
    }
}

// Sends no Content-Length, so the client cannot know where the body ends, and repeats the body
// over and over.
void LoopbackHttpServer::sendEndless(juce::StreamingSocket& connection, const LoopbackAnswer& answer)
{
    const juce::String head = "HTTP/1.1 " + juce::String(answer.status) + " " + reasonPhrase(answer.status) +
                              "\r\nConnection: close\r\n\r\n";
    connection.write(head.toRawUTF8(), (int)head.getNumBytesAsUTF8());

    // Until the client closes (the write fails) or the server stops; each wait is short so that a
    // client that reads nothing more does not hold the server for long.
    while (!threadShouldExit() && answer.body.getSize() > 0)
    {
        if (connection.waitUntilReady(false, 200) != 1)
        {
            if (connection.waitUntilReady(true, 0) == 1)
                break; // the client closed its side
            continue;
        }

        const int wrote = writeQuietly(connection, answer.body.getData(), (int)answer.body.getSize());

        if (wrote <= 0)
            break;

        // Counts bytes the socket accepted, which may be more than the client has read. After a
        // partial write the next round starts at the body's first byte again.
        endlessSent += (std::size_t)wrote;
    }
}

} // namespace quorvane::test

/*
 * Opens web links and folders by passing them to xdg-open. openWebLink and openFolder check their
 * target and hand the command to startHandler, which gives it to a recorder if one is installed
 * and otherwise starts the process and has a background request wait for its end.
 * ScopedOpenRecorder installs a recorder for its own lifetime; one mutex guards that shared slot.
 */
#include "DesktopOpener.h"

#include "services/BackgroundRequests.h"

#include <memory>
#include <mutex>
#include <utility>

namespace quorvane::platform
{

namespace
{

// How long a reaping thread waits for the handler; xdg-open returns once the browser has the link.
constexpr int reapTimeoutMs = 30000;
constexpr int reapPollMs = 20;

// A local static is built on first use, so the mutex is ready even for a caller that runs during
// static initialisation.
std::mutex& recorderMutex()
{
    static std::mutex mutex;
    return mutex;
}

ScopedOpenRecorder::Recorder& currentRecorder()
{
    static ScopedOpenRecorder::Recorder recorder;
    return recorder;
}

bool isHexDigit(juce::juce_wchar c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// RFC 3986's unreserved, reserved and "%" characters.
bool isAddressCharacter(juce::juce_wchar c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;

    return juce::CharPointer_ASCII("-._~:/?#[]@!$&'()*+,;=%").indexOf(c) >= 0;
}

// True means the handler was started, or is the recorder's own answer; it does not tell whether
// anything opened.
bool startHandler(const juce::StringArray& command)
{
    ScopedOpenRecorder::Recorder recorder;

    {
        const std::lock_guard<std::mutex> guard(recorderMutex());
        // Copied under the lock but called after its release, so a recorder may itself install
        // another one without deadlocking.
        recorder = currentRecorder();
    }

    if (recorder)
        return recorder(command);

    // Shared with the background lambda, which goes on using the process after this function has
    // returned.
    auto child = std::make_shared<juce::ChildProcess>();

    // No output is read, so none is asked for: a pipe nobody drains could block the handler.
    if (!child->start(command, 0))
        return false;

    // The handler must be waited for, or it stays behind as a zombie until this process ends.
    services::startBackgroundRequest("QUORVANE open",
                                     [child](services::RequestContext& context)
                                     {
                                         const auto deadline = juce::Time::getMillisecondCounter() +
                                                               (juce::uint32)reapTimeoutMs;

                                         // Checks every 20 ms and gives up at the deadline or when
                                         // asked to stop, so a handler that hangs cannot hold the
                                         // request for good.
                                         while (child->isRunning() && !context.shouldStop() &&
                                                juce::Time::getMillisecondCounter() < deadline)
                                             juce::Thread::sleep(reapPollMs);
                                     });
    return true;
}

} // namespace

// Needs a web scheme, allowed characters throughout and something after "://". A space or a
// non-ASCII letter fails, and so does a bare scheme.
bool isOpenableWebAddress(const juce::String& url)
{
    if (!url.startsWithIgnoreCase("https://") && !url.startsWithIgnoreCase("http://"))
        return false;

    for (auto p = url.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (!isAddressCharacter(c))
            return false;

        // The two digits are consumed here, so the outer loop resumes after them: "%2F" passes,
        // while "%2" at the end fails.
        if (c == '%')
            for (int digit = 0; digit < 2; ++digit)
                if (p.isEmpty() || !isHexDigit(p.getAndAdvance()))
                    return false;
    }

    return url.fromFirstOccurrenceOf("://", false, false).isNotEmpty();
}

juce::StringArray desktopOpenCommand(const juce::String& target)
{
    // The target is an argument of its own, so a folder name with spaces stays whole.
    return {"xdg-open", target};
}

bool openWebLink(const juce::String& url)
{
    if (!isOpenableWebAddress(url))
        return false;

    return startHandler(desktopOpenCommand(url));
}

bool openFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;

    return startHandler(desktopOpenCommand(folder.getFullPathName()));
}

ScopedOpenRecorder::ScopedOpenRecorder(Recorder recorder)
{
    const std::lock_guard<std::mutex> guard(recorderMutex());
    // Keeps the recorder it replaces, so scopes can be nested; they must end in reverse order for
    // the right one to come back.
    previous = std::exchange(currentRecorder(), std::move(recorder));
}

ScopedOpenRecorder::~ScopedOpenRecorder()
{
    const std::lock_guard<std::mutex> guard(recorderMutex());
    currentRecorder() = std::move(previous);
}

} // namespace quorvane::platform

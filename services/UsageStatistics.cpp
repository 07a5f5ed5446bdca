/*
 * Collects usage events in one process-wide queue and posts them in batches once the user has
 * agreed. track() appends, flush() copies the oldest events into a background request, and
 * sendBatch() passes the outcome back to the message thread, where batchFinished() settles it.
 * Sent events stay in the queue until a success removes them by serial, so a failure leaves them
 * for a later flush. One batch is out at a time, guarded by State::sending. saveQueue() and
 * restoreQueue() move events to and from the queue file as editors close and open.
 */
#include "UsageStatistics.h"

#include "InstallationConfig.h"
#include "ProductInfo.h"
#include "SettingsStore.h"
#include "UsageBatch.h"
#include "UsageQueueFile.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quorvane::usage
{

namespace
{

std::unique_ptr<State>& stateHolder()
{
    static std::unique_ptr<State> holder;
    return holder;
}

juce::String randomHex(juce::uint64 value, int digits)
{
    // Padding keeps the length fixed: 0x1a with 8 digits gives 0000001a. Longer values are not
    // cut.
    return juce::String::toHexString((juce::int64)value).paddedLeft('0', digits);
}

int storedConsent()
{
    const auto value = settings::get("usage_ok", juce::String()).toString();

    if (value == "1")
        return 1;

    if (value == "0")
        return 0;

    return -1;
}

void dropQueue(State& s)
{
    // Swapping with an empty temporary also gives the memory back, which clear() need not do.
    std::deque<QueuedEvent>().swap(s.queue);
}

// The stored choice wins over the cache: the other deliverable, or another host, may have changed
// it since this process read it.
int refreshConsent()
{
    auto& s = state();
    s.consent = (std::int8_t)storedConsent();

    // A refusal found here empties the queue even while a batch is out; its answer then finds
    // nothing to remove.
    if (s.consent == 0)
        dropQueue(s);

    return s.consent;
}

bool isInFlight(const State& s, std::uint64_t serial)
{
    return std::find(s.inFlight.begin(), s.inFlight.end(), serial) != s.inFlight.end();
}

// Moves the chosen events into the queue file; they stay in memory when the write fails.
template <typename Choose> void moveToQueueFile(State& s, Choose chosen)
{
    juce::Array<Event> leaving;

    for (const auto& queued : s.queue)
        if (chosen(queued))
            leaving.add(queued.event);

    // Events are erased only after the file holds them. The predicate runs once in each pass and
    // must answer the same both times.
    if (!leaving.isEmpty() && mergeIntoQueueFile(queueFile(), leaving))
        s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), chosen), s.queue.end());
}

} // namespace

State& state()
{
    auto& holder = stateHolder();

    if (holder == nullptr)
        holder = std::make_unique<State>();

    return *holder;
}

void releaseState()
{
    // Events still waiting in memory go with it, and references obtained from state() become
    // invalid.
    stateHolder().reset();
}

int consent()
{
    auto& s = state();

    if (s.consent == -2)
        s.consent = (std::int8_t)storedConsent();

    return s.consent;
}

void setConsent(bool agree)
{
    auto& s = state();
    s.consent = agree ? 1 : 0;
    // Must come before flush(), which reads the choice back from the settings and would still see
    // the old one.
    settings::set("usage_ok", agree ? "1" : "0");

    if (agree)
    {
        // Recorded first so that it joins the waiting events. With 39 or more waiting, track()
        // already starts the batch itself, and the flush() below then returns because one is in
        // flight.
        track("optin", {});
        flush();
        return;
    }

    dropQueue(s);
    queueFile().deleteFile();
}

juce::String anonymousId()
{
    auto& s = state();

    if (s.id.isNotEmpty())
        return s.id;

    s.id = settings::get("usage_id", juce::String()).toString();

    // Only the length is checked; a missing or wrongly sized identifier is replaced and stored.
    if (s.id.length() != 16)
    {
        auto& random = juce::Random::getSystemRandom();
        // The cast through 32 bits stops sign extension: a negative low half would otherwise fill
        // the upper 32 bits with ones and wipe out the high half.
        const auto high = (juce::uint64)(juce::uint32)random.nextInt();
        const auto low = (juce::uint64)(juce::uint32)random.nextInt();
        s.id = randomHex((high << 32) | low, 16);
        settings::set("usage_id", s.id);
    }

    return s.id;
}

void track(const juce::String& name, const juce::String& detail)
{
    if (consent() == 0)
        return;

    auto& s = state();

    // The event dropped may belong to the batch in flight; its serial then simply matches nothing
    // when the answer comes.
    if (s.queue.size() >= (std::size_t)maxQueuedEvents)
        s.queue.pop_front();

    if (s.session.isEmpty())
        s.session = randomHex((juce::uint32)juce::Random::getSystemRandom().nextInt(), 8);

    const auto now = juce::Time::currentTimeMillis() / 1000;
    s.queue.push_back({s.nextSerial++, makeEvent(now, name, detail, s.session)});

    // Undecided users' events only wait. Past the threshold each new event tries again, so a flush
    // that could not start is repeated.
    if (consent() == 1 && s.queue.size() >= (std::size_t)flushThreshold)
        flush();
}

void flush()
{
    auto& s = state();

    // The consent check comes last because it reads the settings file. It may empty the queue, but
    // only on a refusal, which returns here, so events are waiting below.
    if (s.sending || s.queue.empty() || refreshConsent() != 1)
        return;

    s.lastFlushMs = juce::Time::getMillisecondCounter();
    const auto address = services::InstallationConfig::load().serviceUrl("api/usage");

    if (!address.has_value())
        return;

    // Takes the oldest events: of 260 waiting, 200 go out and 60 wait for a later batch.
    const auto count = std::min(s.queue.size(), (std::size_t)maxBatchEvents);
    juce::Array<Event> events;
    std::vector<std::uint64_t> serials;

    for (std::size_t i = 0; i < count; ++i)
    {
        events.add(s.queue[i].event);
        serials.push_back(s.queue[i].serial);
    }

    const auto body = batchBody(anonymousId(), productVersion, juce::SystemStats::getOperatingSystemName(),
                                juce::PluginHostType().getHostDescription(), events);

    s.sending = true;
    s.batch += 1;
    s.inFlight = std::move(serials);
    s.inFlightSavedAway = false;

    // The request gets copies of all it needs, since State belongs to the message thread.
    const auto batch = s.batch;
    const bool started = services::startBackgroundRequest(
        "QUORVANE usage", [url = *address, body, batch](services::RequestContext& context)
        { sendBatch(context, url, body, batch); });

    if (!started)
    {
        // No answer will come, and a flag left set would block every later flush. The events are
        // still in the queue.
        s.sending = false;
        s.inFlight.clear();
    }
}

void restoreQueue()
{
    const auto file = queueFile();

    if (!file.existsAsFile())
        return;

    if (consent() == 1)
    {
        auto& s = state();
        std::deque<QueuedEvent> restored;

        // The file stores no serials, so restored events get new ones. They go in front because
        // they are older, which means serials need not rise along the queue.
        for (const auto& event : readQueueFile(file))
            restored.push_back({s.nextSerial++, event});

        for (auto& queued : s.queue)
            restored.push_back(std::move(queued));

        s.queue.swap(restored);
    }

    // Deleted without consent too, so events stored earlier are then discarded.
    file.deleteFile();
}

void saveQueue()
{
    auto& s = state();

    if (s.queue.empty() || refreshConsent() != 1)
        return;

    // The outcome of these events is still open: saving them now could send them twice, so
    // batchFinished() saves them if the batch fails.
    if (s.sending)
        s.inFlightSavedAway = true;

    moveToQueueFile(s, [&s](const QueuedEvent& queued) { return !isInFlight(s, queued.serial); });
}

void sendBatch(services::RequestContext& context, const juce::URL& address, const juce::String& body,
               std::uint64_t batch)
{
    const bool ok =
        context.postJson(address, body, batchConnectionTimeoutMs, batchRedirectsToFollow).succeeded();
    juce::MessageManager::callAsync([ok, batch] { batchFinished(ok, batch); });
}

void batchFinished(bool ok, std::uint64_t batch)
{
    auto& s = state();

    // A batch abandoned at teardown, or one of a state released meanwhile.
    if (!s.sending || batch != s.batch)
        return;

    s.sending = false;
    const auto sent = std::move(s.inFlight);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    s.inFlight.clear();
    const bool savedAway = std::exchange(s.inFlightSavedAway, false);
    const auto wasSent = [&sent](const QueuedEvent& queued)
    { return std::find(sent.begin(), sent.end(), queued.serial) != sent.end(); };

    if (ok)
    {
        // Matches by serial, not position, because events may have been dropped or put in front
        // while the batch was out.
        s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), wasSent), s.queue.end());
        return;
    }

    // Their editor is gone; keep them where the next editor will find them.
    if (savedAway && refreshConsent() == 1)
        moveToQueueFile(s, wasSent);
}

void abandonBatch()
{
    // Looks at the holder directly, since state() would create a new state during teardown.
    if (const auto& holder = stateHolder(); holder != nullptr && holder->sending)
        batchFinished(false, holder->batch);
}

} // namespace quorvane::usage

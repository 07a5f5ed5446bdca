#pragma once

#include "UsageEvent.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace quorvane::usage
{

// A waiting event with the identity that lets a finished batch remove exactly the events it sent,
// whatever was dropped, restored or saved meanwhile.
struct QueuedEvent
{
    std::uint64_t serial = 0;
    Event event;
};

// The usage statistics of the process, shared by every editor; message thread only.
struct State
{
    // -2 not read yet, -1 undecided, 0 refused, 1 agreed.
    std::int8_t consent = -2;
    // The anonymous identifier; empty until first asked for.
    juce::String id;
    // 8 lower-case hexadecimal characters; empty until the first event.
    juce::String session;
    // Waiting events, oldest first.
    std::deque<QueuedEvent> queue;
    // True while a batch request is in flight.
    bool sending = false;
    // Millisecond counter when the last batch was started; 0 so that the first check may send at once.
    juce::uint32 lastFlushMs = 0;

    // The batch in flight: its number and the serials of the events it carries.
    std::uint64_t batch = 0;
    std::vector<std::uint64_t> inFlight;
    // An editor closed while the batch was out and left its events here; a failed batch then puts
    // them into the queue file instead.
    bool inFlightSavedAway = false;
    std::uint64_t nextSerial = 1;
};

} // namespace quorvane::usage

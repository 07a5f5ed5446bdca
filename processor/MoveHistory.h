#pragma once

#include "processor/SpinLockWord.h"
#include "processor/cube/CubeState.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace quorvane
{

// The cube's move history, shared by the render, which appends and removes moves, and the message thread,
// which reads it whole (state, presets) and keeps room ahead in it. Neither waits for the other: the render
// tries the lock once and, when the message thread holds it, parks recorded moves in a small ring of its
// own, taken in on its next successful try; removals then wait for a later chunk. The render never grows the
// storage: the message thread keeps `roomAhead` free entries. Should the room ever run out (a message
// thread stalled for minutes), the move still turns the cube but is not recorded; `dropped` counts such
// moves.
class MoveHistory
{
public:
    static constexpr std::size_t roomAhead = 4096;
    static constexpr std::size_t parkSize = 256;

    MoveHistory() { entries.reserve(2 * roomAhead); }

    // Render side: the audio thread, or the message thread while rendering is suspended. A failed removal
    // (lock held elsewhere) returns false with nothing changed.
    void record(const Twist& twist) noexcept;
    enum class Pop
    {
        took,
        empty,
        busy
    };
    Pop popLast(Twist& out) noexcept;
    // Empties the history into `visit`, newest first, at most `limit` moves; the rest are discarded.
    // False when the lock is held elsewhere.
    template <typename Visit> bool drainNewestFirst(std::size_t limit, Visit&& visit) noexcept
    {
        if (!lock.tryLock())
            return false;
        takeParked();
        for (std::size_t i = 0; i < limit && !entries.empty(); ++i)
        {
            visit(entries.back());
            entries.pop_back();
        }
        entries.clear();
        publishSize();
        lock.unlock();
        return true;
    }
    // Moves recorded, parked ones included.
    std::size_t size() const noexcept { return stored.load(std::memory_order_relaxed) + parkedCount; }
    uint64_t dropped() const noexcept { return droppedCount.load(std::memory_order_relaxed); }

    // Message thread.
    std::vector<Twist> copy() const;
    // Replaces the whole history; rendering must be suspended (parked moves would follow the new list).
    void assign(const std::vector<Twist>& twists);
    // Grows the storage whenever fewer than `roomAhead` entries are free.
    void keepRoomAhead();
    std::size_t capacity() const;

private:
    void takeParked() noexcept;
    void append(const Twist& twist) noexcept;
    void publishSize() noexcept { stored.store(entries.size(), std::memory_order_relaxed); }

    mutable SpinLockWord lock;
    std::vector<Twist> entries;           // under the lock
    std::atomic<std::size_t> stored{0};   // entries.size(), for readers without the lock
    std::array<Twist, parkSize> parked{}; // the render's alone
    std::size_t parkedCount = 0;          // the render's alone
    std::atomic<uint64_t> droppedCount{0};
};

// Runs MoveHistory::keepRoomAhead on the message thread, often enough that the fastest sequencer (16th
// notes at 1000 BPM, 67 moves a second) cannot use up the room between two ticks.
class MoveHistoryKeeper : private juce::Timer
{
public:
    static constexpr int intervalMs = 250;
    explicit MoveHistoryKeeper(MoveHistory& h) : history(h) { startTimer(intervalMs); }
    ~MoveHistoryKeeper() override { stopTimer(); }

private:
    void timerCallback() override { history.keepRoomAhead(); }
    MoveHistory& history;
};

} // namespace quorvane

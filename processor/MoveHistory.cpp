/*
 * Implements the move list that the render and the message thread share under one spin lock. The
 * render only tries the lock and falls back on its parked array, while the message thread blocks
 * on it but allocates and frees outside it wherever it can. Parked moves are newer than the stored
 * ones, and the order of steps in record and popLast depends on that.
 */
#include "MoveHistory.h"

namespace quorvane
{

void MoveHistory::append(const Twist& twist) noexcept
{
    if (entries.size() < entries.capacity())
        entries.push_back(twist); // within the capacity: never allocates
    else
        droppedCount.fetch_add(1, std::memory_order_relaxed);
}

void MoveHistory::takeParked() noexcept
{
    for (std::size_t i = 0; i < parkedCount; ++i)
        append(parked[i]);
    parkedCount = 0;
}

void MoveHistory::record(const Twist& twist) noexcept
{
    if (lock.tryLock())
    {
        // Parked moves go in first to keep the order: if A and B were parked, C must land after
        // them.
        takeParked();
        append(twist);
        publishSize();
        lock.unlock();
    }
    else if (parkedCount < parkSize)
        parked[parkedCount++] = twist;
    else
        droppedCount.fetch_add(1, std::memory_order_relaxed);
}

MoveHistory::Pop MoveHistory::popLast(Twist& out) noexcept
{
    // A parked move is the newest one, so it is removed first, and without the lock.
    if (parkedCount > 0)
    {
        out = parked[--parkedCount];
        return Pop::took;
    }
    // On busy, out is left untouched.
    if (!lock.tryLock())
        return Pop::busy;
    const bool any = !entries.empty();
    if (any)
    {
        out = entries.back();
        entries.pop_back();
        publishSize();
    }
    lock.unlock();
    return any ? Pop::took : Pop::empty;
}

std::vector<Twist> MoveHistory::copy() const
{
    std::vector<Twist> result;
    // Reserving before locking keeps the allocation out of the lock; parkSize leaves room for
    // moves that arrive in between. Moves still parked are not part of the copy.
    result.reserve(stored.load(std::memory_order_relaxed) + parkSize);
    const BlockingSpinLock hold(lock);
    if (result.capacity() >= entries.size())
        result.assign(entries.begin(), entries.end());
    else
        result = entries; // grew meanwhile
    return result;
}

void MoveHistory::assign(const std::vector<Twist>& twists)
{
    std::vector<Twist> fresh;
    fresh.reserve(twists.size() + 2 * roomAhead);
    fresh.assign(twists.begin(), twists.end());
    {
        const BlockingSpinLock hold(lock);
        entries.swap(fresh);
        // This field belongs to the render, which is why rendering must be suspended here.
        parkedCount = 0;
        publishSize();
    }
    // The old storage is freed here, outside the lock.
}

void MoveHistory::keepRoomAhead()
{
    std::size_t used = 0, room = 0;
    {
        const BlockingSpinLock hold(lock);
        used = entries.size();
        room = entries.capacity() - used;
    }
    if (room >= roomAhead)
        return;

    // Allocated outside the lock; the copy under it is a plain copy into reserved room.
    std::vector<Twist> bigger;
    // With 4097 of 8192 entries used, 4095 are free, so room for at least 12545 is reserved.
    bigger.reserve(used + parkSize + 2 * roomAhead);
    {
        const BlockingSpinLock hold(lock);
        if (bigger.capacity() < entries.size())
            return; // the render outran us; the next tick tries again
        bigger.assign(entries.begin(), entries.end());
        // The size is unchanged, so nothing is published; the old storage is freed after the lock
        // is released.
        entries.swap(bigger);
    }
}

std::size_t MoveHistory::capacity() const
{
    const BlockingSpinLock hold(lock);
    return entries.capacity();
}

} // namespace quorvane

#pragma once

#include "platform/ThreadYield.h"

#include <atomic>
#include <cstdint>

namespace quorvane
{

// A one-word lock shared by the audio and message threads. The audio thread only ever calls
// tryLock once and skips its work when that fails; the message thread uses lockBlocking.
class SpinLockWord
{
public:
    bool tryLock() noexcept
    {
        int32_t expected = 0;
        return word.compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                            std::memory_order_relaxed);
    }

    // One try, 20 more at once, then tries with a time-slice yield between them.
    void lockBlocking() noexcept
    {
        for (int i = 0; i < 21; ++i)
            if (tryLock())
                return;
        while (!tryLock())
            platform::yieldTimeSlice();
    }

    void unlock() noexcept { word.store(0, std::memory_order_release); }
    bool isHeld() const noexcept { return word.load(std::memory_order_relaxed) != 0; }

private:
    std::atomic<int32_t> word{0};
};

// Holds a SpinLockWord taken with lockBlocking for the scope.
class BlockingSpinLock
{
public:
    explicit BlockingSpinLock(SpinLockWord& l) noexcept : lock(l) { lock.lockBlocking(); }
    ~BlockingSpinLock() { lock.unlock(); }
    BlockingSpinLock(const BlockingSpinLock&) = delete;
    BlockingSpinLock& operator=(const BlockingSpinLock&) = delete;

private:
    SpinLockWord& lock;
};

} // namespace quorvane

/*
 * Yields through POSIX sched_yield and ignores its result; nothing sleeps.
 */
#include "ThreadYield.h"

#include <sched.h>

namespace quorvane::platform
{

void yieldTimeSlice() noexcept
{
    sched_yield();
}

} // namespace quorvane::platform

#pragma once

namespace quorvane::platform
{

// Gives up the rest of this thread's time slice (the stand-in for Sleep(0)).
void yieldTimeSlice() noexcept;

} // namespace quorvane::platform

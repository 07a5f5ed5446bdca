#pragma once

namespace quorvane::mix
{

// True when the processor and the system run 256-bit AVX code; asked once at load time, so the audio
// thread never meets a guarded static.
bool cpuHasAvx() noexcept;

} // namespace quorvane::mix

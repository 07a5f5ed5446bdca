#pragma once

#include <functional>

namespace quorvane::test
{

// Dispatches pending messages of the message thread (the test's main thread) until the condition
// holds or the time-out passes; returns the condition's last value.
bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs);

// Dispatches messages for the given time.
void pumpMessagesFor(int milliseconds);

} // namespace quorvane::test

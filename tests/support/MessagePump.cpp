#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own single step of the message loop (defined in juce_events); the public dispatch loop is
// compiled out because modal loops are off.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace quorvane::test
{

bool pumpMessagesUntil(const std::function<bool()>& condition, int timeoutMs)
{
    jassert(juce::MessageManager::existsAndIsCurrentThread());
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return condition();

        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    }

    return true;
}

void pumpMessagesFor(int milliseconds)
{
    pumpMessagesUntil([] { return false; }, milliseconds);
}

} // namespace quorvane::test

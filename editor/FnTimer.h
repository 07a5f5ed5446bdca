#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace quorvane
{

// A timer that runs one function on every tick; deleting it stops it.
class FnTimer : public juce::Timer
{
public:
    ~FnTimer() override { stopTimer(); }

    void timerCallback() override
    {
        if (callback)
            callback();
    }

    std::function<void()> callback;
};

} // namespace quorvane

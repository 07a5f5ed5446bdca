#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{

// Holds processing suspended for a scope, leaving a suspension made by someone else in place.
class ProcessingSuspension
{
public:
    explicit ProcessingSuspension(juce::AudioProcessor& p) : processor(p), wasSuspended(p.isSuspended())
    {
        processor.suspendProcessing(true);
    }
    ~ProcessingSuspension()
    {
        if (!wasSuspended)
            processor.suspendProcessing(false);
    }

private:
    juce::AudioProcessor& processor;
    const bool wasSuspended;
};

} // namespace quorvane

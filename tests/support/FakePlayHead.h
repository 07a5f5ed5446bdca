#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvane::test
{

// A host position the test sets by hand; empty optionals model hosts that omit a field.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;
    bool playing = false;
    bool answers = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!answers)
            return {};
        PositionInfo info;
        if (bpm)
            info.setBpm(*bpm);
        if (ppq)
            info.setPpqPosition(*ppq);
        info.setIsPlaying(playing);
        return info;
    }
};

} // namespace quorvane::test

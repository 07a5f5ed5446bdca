#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>

namespace quorvane
{

// A loop's audio with its tempo, length and descriptive fields. Made on the message thread by
// makeLoopData, shared with the audio thread through LoopPlayer, never copied.
struct LoopData
{
    static constexpr double defaultBpm = 140.0;
    static constexpr int32_t defaultBars = 4;

    LoopData() = default;

    juce::AudioBuffer<float> audio;
    double sampleRate = 44100.0;
    double bpm = defaultBpm;
    int32_t bars = defaultBars;
    int32_t seed = 0;
    juce::String key, style, kit;

    // What playback may rely on: a tempo that is not a positive finite number, or a length that
    // is not positive, plays as the defaults, so the index arithmetic always has a finite loop.
    double playbackBpm() const noexcept;
    int32_t playbackBars() const noexcept;

    JUCE_DECLARE_NON_COPYABLE(LoopData)
};

std::shared_ptr<LoopData> makeLoopData();

} // namespace quorvane

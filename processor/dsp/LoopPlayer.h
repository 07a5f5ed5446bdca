#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace quorvane
{

// Plays the loop restored with the state in time with the host. No loop arrives until the
// state carries one, so until then it adds nothing.
class LoopPlayer
{
public:
    void process(juce::AudioBuffer<float>& buffer, int numSamples, double ppq, double bpm,
                 bool playing) noexcept;

    std::atomic<bool> on{true};
    std::atomic<float> levelDb{0.0f};
    double sampleRate = 44100.0;
    double lastPlayed = 0.0;
    double ownBeat = 0.0;
    float gain = 0.0f;
};

} // namespace quorvane

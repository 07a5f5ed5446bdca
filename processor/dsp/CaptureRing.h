#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane
{

// Stereo ring of recent output for the video export. Absolute sample n lives at n mod capacity.
// The ring is not ready, and nothing is written into it, until the export sizes it.
class CaptureRing
{
public:
    void write(const juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, double ppq,
               bool playing) noexcept;

    std::vector<float> left, right;
    uint64_t capacity = 0;
    std::atomic<bool> ready{false};
    bool playing = false;
    int64_t total = 0;
    int64_t blockStart = 0;
    double sampleRate = 44100.0;
    double bpm = 120.0;
    double beatPosition = 0.0;
};

} // namespace quorvane

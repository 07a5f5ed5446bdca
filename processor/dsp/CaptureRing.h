#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace quorvane
{

// Stereo ring of recent output for the video export. Absolute sample n lives at n mod capacity.
// The audio thread writes every rendered chunk; the video export sizes and reads the ring.
// The ring is not ready, and nothing is written into it, until the export sizes it.
class CaptureRing
{
public:
    static constexpr double minCapacityRate = 48000.0;
    static constexpr double capacitySeconds = 36.0;

    // Message thread. Makes room for 36 s at the rate (at least 48 kHz); drops all held audio when it
    // has to reallocate. Waits for a chunk the audio thread is writing, so no write reaches freed memory.
    void resize(double newSampleRate);

    // Audio thread. Appends the chunk and stamps its timing; total is published last, with release.
    void write(const juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, double ppq,
               bool playing) noexcept;

    // Message thread. Copies `count` samples from absolute index `start`. False when any of them is not
    // written yet, is too close to being overwritten (within 4096 samples of the ring's age limit), or may
    // have been overwritten while copying (the writer came within 1024 samples of the range).
    bool read(uint64_t start, int count, float* leftOut, float* rightOut);

    // Message thread. Beat position at an absolute sample index, from the newest block's stamp.
    double beatAt(uint64_t position) const;

    static constexpr uint64_t readAgeMargin = 4096;
    static constexpr uint64_t readOverwriteMargin = 1024;

    std::vector<float> left, right;
    uint64_t capacity = 0;
    std::atomic<bool> ready{false};
    std::atomic<bool> playing{false};
    // Absolute position of the next sample; readers load it with acquire to see the samples before it.
    std::atomic<int64_t> total{0};
    std::atomic<int64_t> blockStart{0};
    std::atomic<double> sampleRate{44100.0};
    std::atomic<double> bpm{120.0};
    std::atomic<double> beatPosition{0.0};

private:
    // Set by the writer around its whole write; resize waits for it after clearing ready.
    std::atomic<bool> writing{false};
};

} // namespace quorvane

#pragma once

#include "LoopData.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane
{

// Plays the loop restored with the state, locked to the host's bar grid and mixed into the
// buffer. The loop reaches the audio thread as a raw pointer swapped atomically, numbered by a
// publication serial. At the start of each block the audio thread acknowledges the serial it
// took; a replaced loop is released (on the message thread) only once a serial at or after its
// replacement has been acknowledged, so a stalled render can never be left playing freed memory,
// and the audio thread never releases a loop itself. Hosts save and restore on threads of their own,
// so the non-audio side holds its fields under a mutex that the audio thread never takes.
class LoopPlayer
{
public:
    // Message thread, audio stopped: the processor's rate; clears the audio thread's state.
    void prepare(double newSampleRate) noexcept;

    // Message or host thread: takes the loop and publishes it (null publishes no loop), then releases
    // the replaced loops the audio thread can no longer hold.
    void setLoop(std::shared_ptr<LoopData> loop);

    // Message or host thread: the loop being played, null when none. A shared copy, so a loop being
    // saved stays alive while another thread replaces it.
    std::shared_ptr<LoopData> getCurrent() const;
    size_t getNumRetired() const;

    // Audio thread: adds the loop into the first numSamples of the buffer.
    void process(juce::AudioBuffer<float>& buffer, int numSamples, double ppq, double bpm,
                 bool playing) noexcept;

    std::atomic<bool> on{true};
    std::atomic<float> levelDb{0.0f};

    // Audio thread only (and prepare).
    double sampleRate = 44100.0;
    uint64_t lastPlayedSerial = 0; // a new publication fades in, even at a reused address
    double ownBeat = 0.0;
    float gain = 0.0f;

private:
    struct Retired
    {
        std::shared_ptr<LoopData> loop;
        uint64_t replacedAt = 0; // the serial of the publication that replaced it
    };

    mutable std::mutex messageLock; // guards current, retired and serial; never the audio thread's
    std::shared_ptr<LoopData> current;
    std::vector<Retired> retired;
    uint64_t serial = 0;
    // The pointer is stored before its serial and read after it, so a block never plays a loop
    // older than the serial it acknowledges.
    std::atomic<LoopData*> published{nullptr};
    std::atomic<uint64_t> publishedSerial{0};
    std::atomic<uint64_t> acknowledgedSerial{0};
};

} // namespace quorvane

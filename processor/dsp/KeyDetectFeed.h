#pragma once

#include "FilterDesign.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace quorvane
{

// Feeds the editor's key detection: a mono copy of the input, low-passed and box-decimated to about
// 11 kHz, in a single-producer single-consumer FIFO. The audio thread pushes; the message thread reads.
// The FIFO and what it holds survive a re-prepare, so an open editor keeps its unread samples.
class KeyDetectFeed
{
public:
    static constexpr int fifoSize = 65536;
    static constexpr double targetRate = 11025.0;

    KeyDetectFeed();

    // Sets the decimation and the anti-alias filter for the rate. Leaves the FIFO as it is.
    void prepare(double sampleRate);

    // Audio thread. A full FIFO drops the new samples.
    void push(const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // Reading side, message thread only.
    int getNumReady() const noexcept { return fifo.getNumReady(); }
    // Up to numWanted waiting samples as one or two blocks of getSamples(); finish with finishedRead.
    void prepareToRead(int numWanted, int& start1, int& size1, int& start2, int& size2) const noexcept;
    void finishedRead(int numRead) noexcept { fifo.finishedRead(numRead); }
    const float* getSamples() const noexcept { return samples.data(); }
    // Copies up to maxSamples waiting samples into dest and removes them; returns how many.
    int read(float* dest, int maxSamples) noexcept;

    // Rate of the samples in the FIFO.
    double getFeedRate() const noexcept { return feedRate.load(std::memory_order_relaxed); }
    int getDecimation() const noexcept { return decimation; }
    float getLowPassHz() const noexcept { return lowPassHz; }

private:
    void store(float value) noexcept;

    std::atomic<double> feedRate{targetRate};
    int decimation = 4;
    int count = 0;
    float sum = 0.0f;
    float lowPassHz = 0.0f;
    FixedIir lowPass;
    juce::AbstractFifo fifo{fifoSize};
    std::vector<float> samples;
};

} // namespace quorvane

#pragma once

#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/FdnReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::morefx
{

// SHIMMER: a reverb whose return is shifted up an octave (or a fifth) and fed back into it.
// The shifter reads the return ring behind a write index that advances every sample, its taps closing in at
// (ratio - 1) samples per sample, so the feedback rises in pitch whatever the host's block size. The reverb
// therefore runs sample by sample: each return sample is in the ring before the next tap reads.
class ShimmerSlot
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;
    // Clears the return path and the reverb once the tail has run out; the follower keeps listening.
    void clearTail() noexcept;
    void beginChunk(const MoreFxConfig& config) noexcept;

    // running: within the tail time. Otherwise only the level and the follower advance.
    void process(float* left, float* right, int n, juce::SmoothedValue<float>& level, bool running) noexcept;

private:
    EnvelopeFollower follower;
    double phase = 0.0;
    double increment = 0.0;
    double window = 0.0;
    std::vector<float> rings[2];
    int mask = 15;
    int writeIndex = 0;
    Biquad highPass320[2];
    FdnReverb reverb;
    double sampleRate = 44100.0;
    float mix = 0.4f;
};

} // namespace quorvane::morefx

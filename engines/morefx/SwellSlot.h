#pragma once

#include "BeatClock.h"
#include "MoreFxDsp.h"
#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/FdnReverb.h"
#include "processor/dsp/ZeroedSamples.h"

namespace quorvane::morefx
{

// SWELL: reverse reverb. Each segment of one or two beats captures its reverb; the next segment plays that
// capture backwards, so the reverb rises into every segment boundary. The dry reverb is never heard.
class SwellSlot
{
public:
    void prepare(double sampleRate);
    // Clears the capture, the playback and the reverb; also used once the tail has run out.
    void reset() noexcept;
    void beginChunk(const MoreFxConfig& config) noexcept;

    // Second pass, while the tail runs: the send and this sample's level.
    static void process(float left, float right, float lv, float& sendLeft, float& sendRight,
                        float& levelOut) noexcept
    {
        const float send = 0.3f + 0.7f * lv;
        sendLeft = send * left;
        sendRight = send * right;
        levelOut = lv;
    }

    void addTail(float* left, float* right, float* sendLeft, float* sendRight, const float* levels, int n,
                 const BeatClock& clock) noexcept;

private:
    ZeroedSamples buffers[2][2]; // [capture or playback][channel]; pages cost memory once written
    int captureSide = 0;
    int capacity = 0;
    int captureLength = 0;
    int playbackLength = 0;
    int playbackPosition = 0;
    int64_t lastSegment = -1;
    Biquad tone[2];
    float designedTone = -99.0f;
    int beatsPerSegment = 1;
    FdnReverb reverb;
    double sampleRate = 44100.0;
};

} // namespace quorvane::morefx

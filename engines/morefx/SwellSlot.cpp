/*
 * Turns the send into reverb, records it into one pair of buffers and plays the other pair
 * backwards over the output. At each segment boundary the two pairs trade places, and the length
 * just captured becomes the length to play. prepare allocates the buffers and has to run before
 * addTail; beginChunk sets the segment length and redesigns the tone filters only when the setting
 * has changed.
 */
#include "SwellSlot.h"

namespace quorvane::morefx
{

void SwellSlot::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    // Room for 6.5 seconds per channel. A longer segment stops recording when the buffer is full,
    // and its playback then starts from that point.
    capacity = (int)(6.5 * sampleRate);
    for (auto& side : buffers)
        for (auto& channel : side)
        {
            if (channel.size() != (size_t)capacity)
                channel.allocate((size_t)capacity);
            else
                channel.clear();
        }
    reverb.prepare(sampleRate, 2.6, 5000.0, 0.13f);
    // Forces beginChunk to redesign the tone filters, whose coefficients depend on the sample
    // rate.
    designedTone = -99.0f;
}

void SwellSlot::reset() noexcept
{
    for (auto& side : buffers)
        for (auto& channel : side)
            channel.clear();
    captureSide = 0;
    captureLength = playbackLength = playbackPosition = 0;
    lastSegment = -1;
    tone[0].reset();
    tone[1].reset();
    reverb.clear();
}

void SwellSlot::beginChunk(const MoreFxConfig& config) noexcept
{
    beatsPerSegment = std::max(config.swellBeats, 1);
    if (config.swellTone != designedTone)
    {
        designedTone = config.swellTone;
        for (auto& f : tone)
            designBiquad(f, lowPass, sampleRate, 2500.0 + 8000.0 * designedTone, 0.7, 0.0);
    }
}

void SwellSlot::addTail(float* left, float* right, float* sendLeft, float* sendRight, const float* levels,
                        int n, const BeatClock& clock) noexcept
{
    // The reverb works in place: from here on the send buffers hold its output, which the loop
    // captures.
    reverb.process(sendLeft, sendRight, n);
    const double edge = 0.004 * sampleRate;
    for (int i = 0; i < n; ++i)
    {
        const auto segment = beatgrid::floorIndex(clock.beatAt(i) / beatsPerSegment);
        // After a reset the captured length is zero, so the first swap leaves nothing to play and
        // the output stays dry until a segment has been recorded.
        if (segment != lastSegment)
        {
            lastSegment = segment;
            captureSide = 1 - captureSide;
            playbackLength = captureLength;
            playbackPosition = 0;
            captureLength = 0;
        }
        auto& capture = buffers[captureSide];
        if (captureLength < capacity - 1)
        {
            capture[0][(size_t)captureLength] = sendLeft[i];
            capture[1][(size_t)captureLength] = sendRight[i];
            ++captureLength;
        }

        const float level = levels[i];
        if (playbackPosition < playbackLength && level > silentLevel)
        {
            const auto& playback = buffers[1 - captureSide];
            // Reads from the newest captured sample down to index 0, where the fade-out reaches
            // zero.
            const int index = playbackLength - 1 - playbackPosition;
            // Rises over the first 15 % of the playback: with a length of 1000 it reaches 1 at
            // position 151. The added 1 keeps the divisor above zero.
            const float fadeIn =
                std::min((float)playbackPosition / (0.15f * (float)playbackLength + 1.0f), 1.0f);
            const auto fadeOut = (float)std::min(index / edge, 1.0);
            const float g = fadeIn * fadeOut * level * 2.2f;
            const float l = left[i] + tone[0].process(playback[0][(size_t)index]) * g;
            const float r = right[i] + tone[1].process(playback[1][(size_t)index]) * g;
            left[i] = l;
            right[i] = r;
        }
        // Past the end the position has nothing left to play; holding it there keeps it from overflowing.
        if (playbackPosition < playbackLength)
            ++playbackPosition;
    }
}

} // namespace quorvane::morefx

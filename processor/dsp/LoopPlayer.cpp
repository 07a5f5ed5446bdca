/*
 * Mixes a looped clip into the output at the position given by the beat count, reading it at a
 * speed that keeps its bars in step with the tempo. setLoop swaps the clip from outside the audio
 * thread; process picks up the serial and pointer at block start, chooses a gain target and ramps
 * towards it while reading with linear interpolation. The two sides meet in three atomics:
 * published, publishedSerial and acknowledgedSerial. prepare has to run before the first block at
 * a new rate, since the beat advance per sample depends on it.
 */
#include "LoopPlayer.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
// Largest gain change per sample: a swing from 0 to 1 takes 441 samples, 10 ms at 44.1 kHz.
constexpr float gainStep = 1.0f / 441.0f;
constexpr float silentGain = 1.0e-4f;
constexpr float silenceDb = -100.0f;
// Beyond this a loop-sample index would not fit an int64; such positions wrap first.
constexpr double maxDirectIndex = 4.0e18;

bool isPlayable(const LoopData& loop) noexcept
{
    return loop.audio.getNumSamples() > 0 && loop.audio.getNumChannels() > 0 && loop.sampleRate > 0.0 &&
           std::isfinite(loop.sampleRate);
}
} // namespace

void LoopPlayer::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    lastPlayedSerial = 0;
    ownBeat = 0.0;
    gain = 0.0f;
}

void LoopPlayer::setLoop(std::shared_ptr<LoopData> loop)
{
    const std::lock_guard<std::mutex> hold(messageLock);
    // Raised before the old loop retires, so replacedAt names the publication that displaces it:
    // if this call makes serial 5, the old loop waits for an acknowledgement of 5 or more.
    ++serial;
    if (current != nullptr)
        retired.push_back({current, serial});
    current = std::move(loop);
    published.store(current.get(), std::memory_order_release);
    publishedSerial.store(serial, std::memory_order_release);

    // Purging happens on publication, so a retired loop stays in memory until a setLoop call finds
    // its serial acknowledged.
    const uint64_t seen = acknowledgedSerial.load(std::memory_order_acquire);
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [seen](const Retired& r) { return r.replacedAt <= seen; }),
                  retired.end());
}

std::shared_ptr<LoopData> LoopPlayer::getCurrent() const
{
    const std::lock_guard<std::mutex> hold(messageLock);
    return current;
}

size_t LoopPlayer::getNumRetired() const
{
    const std::lock_guard<std::mutex> hold(messageLock);
    return retired.size();
}

void LoopPlayer::process(juce::AudioBuffer<float>& buffer, int numSamples, double ppq, double bpm,
                         bool playing) noexcept
{
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    double start = ppq;
    if (!playing)
    {
        start = ownBeat;
        ownBeat += numSamples * beatsPerSample;
    }

    const uint64_t taken = publishedSerial.load(std::memory_order_acquire);
    const LoopData* loop = published.load(std::memory_order_acquire);
    // The previous block is over: whatever it played may go once a later loop is out.
    acknowledgedSerial.store(taken, std::memory_order_release);
    if (taken != lastPlayedSerial)
    {
        gain = 0.0f;
        lastPlayedSerial = taken;
    }

    const bool playable = loop != nullptr && isPlayable(*loop);
    const bool active = playable && on.load(std::memory_order_relaxed) && playing;
    const float level = levelDb.load(std::memory_order_relaxed);
    // The -1000 dB floor lies below silenceDb and so never cuts in; levels at or below -100 dB
    // mute outright.
    const float target = active && level > silenceDb ? juce::Decibels::decibelsToGain(level, -1000.0f) : 0.0f;

    // A stopped or switched-off loop is still read until its fade drops below silentGain, then the
    // gain snaps to 0 here.
    if (!playable || (!active && gain < silentGain) || buffer.getNumChannels() == 0)
    {
        gain = target;
        return;
    }

    const auto& audio = loop->audio;
    const int length = audio.getNumSamples();
    const float* loopL = audio.getReadPointer(0);
    const float* loopR = audio.getReadPointer(std::min(1, audio.getNumChannels() - 1));
    const double loopBeats = 4.0 * (double)loop->playbackBars();
    const double samplesPerLoopBeat = loop->sampleRate * 60.0 / loop->playbackBpm();

    const bool stereo = buffer.getNumChannels() > 1;
    float* outL = buffer.getWritePointer(0);
    float* outR = stereo ? buffer.getWritePointer(1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        // fmod keeps the sign, so a pre-roll beat of -1 in an 8-beat loop stays -1 and is lifted
        // to 7. For a 120 bpm loop at 48 kHz a beat spans 24000 samples, which puts x at 168000.
        double beat = std::fmod(start + i * beatsPerSample, loopBeats);
        if (beat < 0.0)
            beat += loopBeats;
        double x = beat * samplesPerLoopBeat;
        // Casting NaN or infinity to an integer is undefined, so such a position reads the loop's
        // start.
        if (!std::isfinite(x))
            x = 0.0;
        else if (x >= maxDirectIndex)
            x = std::fmod(x, (double)length);
        const double whole = std::floor(x);
        const float frac = (float)(x - whole);
        // The bars may span more samples than the audio holds, so the index wraps on length; b
        // wraps too, blending the last sample into the first.
        const int a = (int)((int64_t)whole % length);
        const int b = a + 1 < length ? a + 1 : 0;

        if (gain < target)
            gain = std::min(gain + gainStep, target);
        else if (gain > target)
            gain = std::max(gain - gainStep, target);

        const float left = loopL[a] + frac * (loopL[b] - loopL[a]);
        const float right = loopR[a] + frac * (loopR[b] - loopR[a]);
        if (stereo)
        {
            outL[i] += gain * left;
            outR[i] += gain * right;
        }
        else
        {
            outL[i] += gain * 0.5f * (left + right);
        }
    }
}

} // namespace quorvane

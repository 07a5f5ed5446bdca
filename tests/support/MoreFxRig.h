#pragma once

#include "engines/MoreFxEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <functional>

namespace quorvane::test
{

// A prepared MORE FX engine driven as the processor drives it: chunk by chunk, the beat position advancing
// at the rig's tempo. Slots are switched on directly in the configuration.
struct MoreFxRig
{
    explicit MoreFxRig(double rate = 48000.0, int blockSize = 512) : sampleRate(rate), block(blockSize)
    {
        engine.prepare(rate, blockSize);
        engine.setIntensity(100.0f);
    }

    // Only the given slot on, at the given amount; `edit` adjusts the slot's settings.
    void only(int slot, int amount = 100, const std::function<void(MoreFxConfig&)>& edit = {})
    {
        MoreFxConfig c;
        c.slots[slot] = {true, amount};
        if (edit)
            edit(c);
        engine.setConfig(c);
    }
    void allOff()
    {
        auto c = engine.getConfig();
        for (auto& s : c.slots)
            s.on = false;
        engine.setConfig(c);
    }

    // Renders [start, start + length) of the buffer in place, in chunks of `chunk` samples (default: block).
    void render(juce::AudioBuffer<float>& buffer, int start = 0, int length = -1, int chunk = 0)
    {
        const int end = length < 0 ? buffer.getNumSamples() : start + length;
        const int step = chunk > 0 ? chunk : block;
        for (int offset = start; offset < end; offset += step)
        {
            const int n = std::min(step, end - offset);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset,
                                          n);
            engine.process(view, {bpm, true, ppq});
            ppq += n / sampleRate * bpm / 60.0;
        }
    }
    // Renders silence for a number of seconds and throws it away.
    void idle(double seconds)
    {
        juce::AudioBuffer<float> silence(2, block);
        for (int left = (int)(seconds * sampleRate); left > 0; left -= block)
        {
            silence.clear();
            render(silence, 0, std::min(block, left));
        }
    }

    int samples(double seconds) const { return (int)std::lround(seconds * sampleRate); }
    int samplesPerBeat() const { return (int)std::lround(sampleRate * 60.0 / bpm); }

    double sampleRate;
    int block;
    double bpm = 120.0;
    double ppq = 0.0;
    MoreFxEngine engine;
};

// Largest absolute difference between two buffers over a stretch of one channel.
inline float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                           int start = 0, int length = -1)
{
    const int end = length < 0 ? a.getNumSamples() : start + length;
    float worst = 0.0f;
    for (int i = start; i < end; ++i)
        worst = std::max(worst, std::abs(a.getSample(channel, i) - b.getSample(channel, i)));
    return worst;
}

// RMS of a - b over a stretch of one channel.
inline float differenceRms(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel,
                           int start = 0, int length = -1)
{
    const int end = length < 0 ? a.getNumSamples() : start + length;
    double sum = 0.0;
    for (int i = start; i < end; ++i)
    {
        const double d = a.getSample(channel, i) - b.getSample(channel, i);
        sum += d * d;
    }
    return end > start ? (float)std::sqrt(sum / (end - start)) : 0.0f;
}

} // namespace quorvane::test

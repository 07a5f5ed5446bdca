#pragma once

#include "engines/ModeLayerEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace quorvane::test
{

// A prepared mode-layer engine fed as the processor feeds it: chunks with a running beat position.
struct ModeLayerRig
{
    explicit ModeLayerRig(double rate = 48000.0, int blockSize = 512, double tempo = 120.0)
        : sampleRate(rate), block(blockSize), bpm(tempo)
    {
        engine->prepare(rate, blockSize);
        engine->setControls(100.0f, 1.0f, false);
    }

    // Renders [start, start + length) of the audio in place, in chunks of the block size.
    void render(juce::AudioBuffer<float>& audio, int start = 0, int length = -1)
    {
        const int end = length < 0 ? audio.getNumSamples() : start + length;
        for (int pos = start; pos < end; pos += block)
        {
            const int n = std::min(block, end - pos);
            juce::AudioBuffer<float> chunk(audio.getArrayOfWritePointers(), audio.getNumChannels(), pos, n);
            engine->process(chunk, {bpm, true, ppq});
            ppq += n / sampleRate * bpm / 60.0;
        }
    }

    ModeLayerConfig& config() { return engine->getConfig(); }

    double sampleRate;
    int block;
    double bpm;
    double ppq = 0.0;
    std::unique_ptr<ModeLayerEngine> engine = std::make_unique<ModeLayerEngine>();
};

inline ModeLayerConfig configWith(std::initializer_list<int> stages)
{
    ModeLayerConfig config;
    for (const int stage : stages)
        config.stages[stage] = true;
    return config;
}

inline int seconds(double s, double rate = 48000.0)
{
    return (int)std::lround(s * rate);
}

// First sample at or after `from` whose magnitude exceeds the threshold, or -1.
inline int firstAboveFrom(const juce::AudioBuffer<float>& audio, int channel, int from, float threshold)
{
    for (int i = from; i < audio.getNumSamples(); ++i)
        if (std::abs(audio.getSample(channel, i)) > threshold)
            return i;
    return -1;
}

// Index of the first sample in [start, end) where the two buffers differ on any channel, or -1.
inline int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                           int start = 0, int end = -1)
{
    if (end < 0)
        end = a.getNumSamples();
    for (int i = start; i < end; ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return i;
    return -1;
}

} // namespace quorvane::test

#pragma once

#include "engines/CubeFxEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace quorvane::test
{

// A prepared 10-effect engine fed like the processor feeds it: chunk by chunk, with a running beat position.
struct CubeFxRig
{
    explicit CubeFxRig(double sampleRate = 48000.0, int blockSize = 512)
        : rate(sampleRate), block(blockSize), engine(std::make_unique<CubeFxEngine>())
    {
        engine->prepare(rate, block);
    }

    void configure(const CubeFxConfig& config, float intensity = 100.0f, float mix = 100.0f,
                   float outDb = 0.0f)
    {
        engine->setConfig(config);
        controls.intensity = intensity;
        controls.mix = mix;
        controls.outDb = outDb;
        engine->setControls(controls);
    }

    BlockPosition positionAt(juce::int64 t) const
    {
        BlockPosition p;
        p.bpm = bpm;
        p.ppqValid = ppqValid;
        p.ppq = ppqAtStart + (double)t * bpm / (60.0 * rate); // exact when a sixteenth is a power of two

        return p;
    }

    // Renders the buffer in place, in chunks taken in turn from the pattern (the block size when empty).
    void process(juce::AudioBuffer<float>& buffer, const std::vector<int>& chunks = {})
    {
        const juce::ScopedNoDenormals noDenormals; // as the processor runs it
        size_t next = 0;
        for (int offset = 0; offset < buffer.getNumSamples();)
        {
            const int wanted = chunks.empty() ? block : chunks[next++ % chunks.size()];
            const int n = std::min(wanted, buffer.getNumSamples() - offset);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset,
                                          n);
            engine->setControls(controls);
            engine->process(view, positionAt(rendered));
            rendered += n;
            offset += n;
        }
    }

    // Jumps every ramp and split point to the current configuration and controls, as at the start of
    // playback.
    void settle()
    {
        engine->setControls(controls);
        engine->prepare(rate, block);
        rendered = 0;
    }

    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input,
                                    const std::vector<int>& chunks = {})
    {
        juce::AudioBuffer<float> out(input);
        process(out, chunks);
        return out;
    }

    // Renders silence (or the given number of samples of a signal maker's output) to move time on.
    void advance(int samples, int channels = 2)
    {
        juce::AudioBuffer<float> silence(channels, samples);
        silence.clear();
        process(silence);
    }

    double rate;
    int block;
    std::unique_ptr<CubeFxEngine> engine;
    CubeFxControls controls;
    double bpm = 120.0;
    double ppqAtStart = 0.0;
    bool ppqValid = true;
    juce::int64 rendered = 0;
};

// Names no effect, for a control case beside cases that name one.
constexpr int noEffect = -1;

// A configuration with only the given effects on, at the given amounts; everything else as for a solved cube.
// An index outside the ten effects (noEffect) switches nothing on.
inline CubeFxConfig withEffects(std::initializer_list<std::pair<int, int>> effects)
{
    CubeFxConfig c;
    for (const auto& [index, amount] : effects)
    {
        if (index < 0 || index >= numCubeFxEffects)
            continue;
        c.slots[index].on = true;
        c.slots[index].amount = amount;
    }
    return c;
}

inline CubeFxConfig allEffects(int amount = 100)
{
    CubeFxConfig c;
    for (auto& slot : c.slots)
        slot = {true, amount};
    for (auto& step : c.stutterSteps)
        step = 1;
    for (auto& step : c.warpSteps)
        step = 1;
    return c;
}

} // namespace quorvane::test

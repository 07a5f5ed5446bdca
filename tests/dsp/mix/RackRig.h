/*
 * Owns a MixRack that is prepared on construction and then processes a stretch of a buffer in
 * place, in chunks of at most blockSize. Changes a test makes to settings between renders reach
 * the rack with the next chunk.
 */
#pragma once

#include "mix/dsp/MixRack.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <memory>

namespace quorvane::test
{

// A prepared rack driven as the processor drives it: settings, then one chunk, block after block.
struct RackRig
{
    explicit RackRig(double rate = 48000.0, int block = 512, mix::RackSettings initial = {})
        : sampleRate(rate), blockSize(block), settings(initial)
    {
        rack->prepare(rate, block, settings);
    }

    // A negative count renders from the start position to the buffer's end.
    void render(juce::AudioBuffer<float>& buffer, int from = 0, int count = -1, bool abDry = false)
    {
        const int end = count < 0 ? buffer.getNumSamples() : from + count;
        for (int start = from; start < end; start += blockSize)
        {
            const int n = std::min(blockSize, end - start);
            // The view refers to the caller's samples without copying. With blocks of 512, 1200
            // samples run as 512, 512 and 176.
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                          n);
            rack->setSettings(settings);
            rack->process(view, n, abDry);
        }
    }

    double sampleRate;
    int blockSize;
    mix::RackSettings settings;
    std::unique_ptr<mix::MixRack> rack = std::make_unique<mix::MixRack>();
};

} // namespace quorvane::test

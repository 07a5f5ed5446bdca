/*
 * Owns a prepared BandEq and feeds it a buffer block by block, handing over the current settings
 * before each block so that a test can change them between renders. Audio is replaced in place,
 * and gainDb turns two measured amplitudes into a level difference.
 */
#pragma once

#include "support/BandEqProbe.h"

#include "mix/dsp/BandEq.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <cmath>
#include <memory>

namespace quorvane::test
{

// A prepared equaliser driven as the rack drives it: new settings, then one chunk, block after block.
struct EqRig
{
    explicit EqRig(double rate = 48000.0, int block = 512) : sampleRate(rate), blockSize(block)
    {
        eq->prepare(rate, block);
    }

    void render(juce::AudioBuffer<float>& buffer, int from = 0, int count = -1)
    {
        // A negative count means up to the end of the buffer. The last block may be shorter than
        // blockSize.
        const int end = count < 0 ? buffer.getNumSamples() : from + count;
        for (int start = from; start < end; start += blockSize)
        {
            const int n = std::min(blockSize, end - start);
            // With a mono buffer both pointers lead to the same channel.
            float* ch[2] = {buffer.getWritePointer(0, start),
                            buffer.getWritePointer(buffer.getNumChannels() - 1, start)};
            eq->updateDesign(settings);
            eq->process(ch, buffer.getNumChannels(), n);
        }
    }

    // Waits (audio stopped) for the worker's kernel and lets one chunk adopt and fade it in.
    bool waitForKernel(int timeoutMs = 10000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
        juce::AudioBuffer<float> scratch(2, blockSize);
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            scratch.clear();
            render(scratch);
            // A kernel alone is not enough, as it may belong to earlier settings while a new
            // design is pending.
            if (eq->getActiveKernel() != nullptr && !test::BandEqProbe::designPending(*eq))
            {
                for (int n = 0; n < (int)(0.1 * sampleRate); n += blockSize) // past the crossfade
                {
                    scratch.clear();
                    render(scratch);
                }
                return !test::BandEqProbe::designPending(*eq);
            }
            juce::Thread::sleep(2);
        }
        return false;
    }

    double sampleRate;
    int blockSize;
    mix::EqSettings settings;
    std::unique_ptr<mix::BandEq> eq = std::make_unique<mix::BandEq>();
};

inline double gainDb(double out, double in)
{
    // The floor keeps a silent output finite; the reference must be above zero.
    return 20.0 * std::log10(std::max(out, 1e-12) / in);
}

} // namespace quorvane::test

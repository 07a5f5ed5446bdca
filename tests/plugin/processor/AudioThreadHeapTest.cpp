#include "mix/dsp/RackTables.h"
#include "processor/FxModes.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// What runs: an effect mode with the cube scrambled and every effect up (the mix rack off), or the rack
// in one phase mode and resolution over STUDIO.
struct HeapCase
{
    int fxMode;
    int phaseMode; // -1: the rack is off
    int resolution;
};

void configure(ProcessorHarness& h, const HeapCase& c)
{
    h.set("fxMode", c.fxMode);
    h.set("intensity", 100.0);
    h.set("rackOn", c.phaseMode < 0 ? 0 : 1);
    if (c.phaseMode < 0)
    {
        for (int seed = 1; seed <= 2; ++seed)
            h.processor->pushCommand({ProcessorCommand::daily, 0, 1, 1, 20260100 + seed, 0});
        for (int i = 0; i < numCubeFxEffects; ++i)
            h.processor->pushCommand({ProcessorCommand::setLevel, 0, 1, 1, i, 80});
        for (int i = 0; i < numMoreFxEffects; ++i)
            h.processor->pushCommand({ProcessorCommand::setLevel, 0, 1, 1, 100 + i, 80});
        return;
    }
    h.set("eqType", mix::eqTube);
    h.set("eqPhase", c.phaseMode);
    h.set("eqRes", c.resolution);
    h.set("b3On", 1);
    h.set("b3Gain", 6.0);
    h.set("b10On", 1);
    h.set("b10St", mix::stereoMid); // the kernel's cross terms take part
}

juce::String describe(const HeapCase& c, double rate, int block)
{
    const juce::String what = c.phaseMode < 0 ? juce::String(fxModeNames[c.fxMode])
                                              : juce::String(mix::phaseModeName(c.phaseMode)) + " " +
                                                    mix::resolutionName(c.resolution);
    return what + ", " + juce::String(rate) + " Hz, block " + juce::String(block);
}

// Counted at the C level, as a host counting malloc, calloc, realloc, memalign, posix_memalign and
// aligned_alloc on the thread that calls processBlock sees it: every mode and every rack phase mode, at
// the block sizes and rates hosts use, one processor per rate prepared again for each block size as a
// host does. The FIR kernel is designed at once (offline) during each case's warm-up, so the counted
// blocks run the rack's forward and inverse transforms; they also run the reverb convolution's smaller
// levels and BLUR's frames (the convolution's every level is counted in its own test).
TEST(AudioThreadHeap, ProcessBlockAllocatesNothingInEveryModeAndPhaseModeAtEveryBlockSizeAndRate)
{
    std::vector<HeapCase> cases;
    for (int mode = 0; mode < fxModeCount; ++mode)
        cases.push_back({mode, -1, 0});
    cases.push_back({0, mix::zeroLatency, 0});
    cases.push_back({0, mix::naturalPhase, 0});
    for (int resolution = 0; resolution < mix::numResolutions; ++resolution)
        cases.push_back({0, mix::linearPhase, resolution});

    for (const double rate : {48000.0, 96000.0})
    {
        ProcessorHarness h(rate, 32);
        h.playHead.playing = true;
        for (const int block : {32, 128, 512, 4096})
        {
            h.processor->setRateAndBufferSizeDetails(rate, block);
            h.processor->prepareToPlay(rate, block);
            juce::AudioBuffer<float> buffer(2, block);
            for (const auto& c : cases)
            {
                configure(h, c);
                h.processor->setNonRealtime(true);
                for (int pos = 0; pos < std::max(block, 1024); pos += block)
                {
                    test::fillNoise(buffer, 0.5f, pos);
                    h.process(buffer);
                }
                h.processor->setNonRealtime(false);

                const test::AllocationGuard guard;
                for (int pos = 0; pos < std::max(block, 2048); pos += block)
                {
                    test::fillNoise(buffer, 0.5f, pos + 1);
                    h.process(buffer);
                }
                EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << describe(c, rate, block);
                EXPECT_TRUE(test::allFinite(buffer)) << describe(c, rate, block);
            }
        }
    }
}

} // namespace
} // namespace quorvane

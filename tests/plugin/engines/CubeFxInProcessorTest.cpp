/*
 * Drives whole processors in CHAOS mode through a small rig and checks what comes out. The rig
 * sets the mode, scrambles the cube and switches effects on by commands, then renders one block,
 * so a test starts from a settled state. From there the tests read the snapshot back, compare two
 * rigs sample by sample, or count allocations around a single processBlock call. Rigs are compared
 * only when fed the same noise seeds, since the input would otherwise explain any difference.
 */
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quorvane
{
namespace
{

constexpr int chaos = 1;

ProcessorCommand daily(int seed)
{
    return {ProcessorCommand::daily, 0, 1, 1, seed, 0};
}

// The effect index travels in the field that carries the seed in a daily command, and the value
// takes the last one.
ProcessorCommand level(int effect, int value)
{
    return {ProcessorCommand::setLevel, 0, 1, 1, effect, value};
}

// A processor in CHAOS with a scrambled cube and, when asked, all ten effects switched on through level
// edits.
struct ChaosRig
{
    explicit ChaosRig(int blockSize = 512, bool everyEffect = true) : h(48000.0, blockSize)
    {
        h.set("fxMode", chaos);
        h.set("intensity", 80.0);
        h.playHead.playing = true;
        h.playHead.ppq = 0.0;
        for (int seed = 1; seed <= 3; ++seed)
            h.processor->pushCommand(daily(20250100 + seed));
        // Each effect gets its own amount, 70, 73 and so on up to 97, so a level stored in the
        // wrong slot shows up in the snapshot test.
        if (everyEffect)
            for (int i = 0; i < numCubeFxEffects; ++i)
                h.processor->pushCommand(level(i, 70 + 3 * i));
        render(blockSize);
    }

    juce::AudioBuffer<float> render(int samples, juce::int64 seed = 1)
    {
        juce::AudioBuffer<float> out(2, samples);
        test::fillNoise(out, 0.2f, seed);
        h.process(out);
        return out;
    }

    test::ProcessorHarness h;
};

// Exact comparison without tolerance; a NaN on either side also counts as a difference. The loops
// follow the size of a, so b must be at least as large.
bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

TEST(CubeFxInProcessor, ChaosPlaysEveryEffectTheLevelEditsSwitchedOn)
{
    ChaosRig rig;
    const auto s = rig.h.processor->readSnapshot();
    EXPECT_GE(s.cubeFxConfig.distance, 1);
    for (int i = 0; i < numCubeFxEffects; ++i)
    {
        EXPECT_TRUE(s.cubeFxConfig.slots[i].on) << i;
        EXPECT_EQ(s.cubeFxConfig.slots[i].amount, 70 + 3 * i) << i;
    }
    EXPECT_STREQ(s.cubeFxConfig.code, "CUSTOM");
}

TEST(CubeFxInProcessor, TwoFreshProcessorsRenderBitIdenticalOutput)
{
    ChaosRig a, b;
    for (int block = 0; block < 150; ++block)
    {
        if (block == 60)
            for (auto* rig : {&a, &b})
                rig->h.processor->pushCommand({ProcessorCommand::twist, 0, 1, 1, 0, 0});
        // The block number is the noise seed: both rigs hear the same input, and it differs from
        // block to block.
        const auto outA = a.render(512, block), outB = b.render(512, block);
        ASSERT_TRUE(identical(outA, outB)) << "block " << block;
    }
}

TEST(CubeFxInProcessor, TwistingChangesTheSound)
{
    ChaosRig solved(512, false), twisted(512, false);
    solved.h.processor->pushCommand({ProcessorCommand::solve, 0, 1, 1, 0, 0});
    std::vector<float> a, b;
    for (int block = 0; block < 40; ++block)
    {
        const auto outA = solved.render(512, block), outB = twisted.render(512, block);
        // The first 21 blocks are left out, so the comparison rests on blocks 21 to 39, 9728
        // samples of the left channel.
        if (block > 20)
            for (int i = 0; i < 512; ++i)
            {
                a.push_back(outA.getSample(0, i));
                b.push_back(outB.getSample(0, i));
            }
    }
    double difference = 0.0, level = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        difference += (a[i] - b[i]) * (a[i] - b[i]);
        level += a[i] * a[i];
    }
    // Both sums are energies, so 0.01 asks for a difference of about a tenth of the solved
    // signal's amplitude.
    EXPECT_GT(difference, 0.01 * level);
}

TEST(CubeFxInProcessor, ProcessBlockWithEveryEffectAllocatesNothing)
{
    for (const int blockSize : {32, 512})
    {
        ChaosRig rig(blockSize);
        juce::AudioBuffer<float> block(2, blockSize), mono(1, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < 400; ++i)
        {
            rig.h.set("dry", i % 100 > 90 ? 1.0 : 0.0); // the A/B switch, set from the editor's side
            // Since 37 leaves 1 when divided by 3, successive twists go through axes 0, 1, 2 in
            // turn.
            if (i % 37 == 0)
                rig.h.processor->pushCommand({ProcessorCommand::twist, i % 3, 0, 1, 0, 0});
            test::fillNoise(block, 0.3f, i);
            // The guard starts after the parameter, command and noise work, so only processBlock
            // is held to zero allocations.
            const test::AllocationGuard guard;
            rig.h.processor->processBlock(block, midi);
            ASSERT_EQ(guard.allocationsOnThisThread(), 0u) << "block " << i << " of " << blockSize;
            ASSERT_TRUE(test::allFinite(block));
        }
    }
}

} // namespace
} // namespace quorvane

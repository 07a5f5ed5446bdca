#include "ModeLayerRig.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

using test::configWith;
using test::firstDifference;
using test::ModeLayerRig;
using test::seconds;

juce::AudioBuffer<float> noise(int channels, int length, float amplitude = 0.3f, juce::int64 seed = 7)
{
    juce::AudioBuffer<float> audio(channels, length);
    test::fillNoise(audio, amplitude, seed);
    return audio;
}

// Every stage and every colour value switched on, with the reverb of the given character.
ModeLayerConfig everything(int reverbType)
{
    ModeLayerConfig config;
    for (auto& stage : config.stages)
        stage = true;
    config.colourOn = true;
    config.reverbType = reverbType;
    config.tiltDb = 3.0f;
    config.lowCutHz = 70.0f;
    config.width = 1.4f;
    config.toneHz = 5000.0f;
    config.delayToneHz = 1800.0f;
    config.muffleMode = 2;
    for (float& level : config.drumLevels)
        level = 0.5f;
    for (int s = 1; s < 16; ++s)
        config.sliceMoves[0][s] = config.sliceMoves[1][s] = (uint8_t)(s % 8 + 1);
    return config;
}

TEST(ModeLayerFrame, DefaultConfigurationIsBitTransparent)
{
    for (const int channels : {1, 2})
    {
        ModeLayerRig rig;
        const auto input = noise(channels, seconds(1.0));
        auto output = input;
        rig.render(output);
        EXPECT_EQ(firstDifference(input, output), -1) << channels << " channel(s)";
    }
}

class ModeLayerRingOut : public ::testing::TestWithParam<int>
{
};

// All stages on, then none: once the levels are 0 and the echo and every reverb tail have run out, the
// buffer passes unchanged again.
TEST_P(ModeLayerRingOut, NoStageLeavesTheBufferUnchangedOnceTailsHaveDied)
{
    ModeLayerRig rig;
    const auto input = noise(2, seconds(11.0));
    auto output = input;
    rig.engine->setConfig(everything(GetParam()));
    rig.render(output, 0, seconds(1.0));
    rig.engine->setConfig(ModeLayerConfig{});
    rig.render(output, seconds(1.0), seconds(10.0));

    EXPECT_TRUE(test::allFinite(output));
    // The echo needs 4 s of quiet, 2 s of fade and one more pass; the long network rings 6.5 s.
    EXPECT_NE(firstDifference(input, output, seconds(6.0), seconds(7.0)), -1);
    EXPECT_EQ(firstDifference(input, output, seconds(9.0)), -1);
}

INSTANTIATE_TEST_SUITE_P(ReverbTypes, ModeLayerRingOut, ::testing::Values(0, 3));

TEST(ModeLayerFrame, IntensityZeroSilencesEchoReverbAndColour)
{
    for (int reverbType = 0; reverbType < 4; ++reverbType)
    {
        ModeLayerRig rig;
        rig.engine->setControls(0.0f, 1.0f, false);
        auto config = configWith({stageDelay, stageReverb});
        config.colourOn = true;
        config.reverbType = reverbType;
        config.tiltDb = 5.0f;
        config.width = 1.6f;
        rig.engine->setConfig(config);

        juce::AudioBuffer<float> input(2, seconds(0.6));
        test::fillImpulse(input, 1000, 0.8f);
        auto output = input;
        rig.render(output);
        EXPECT_EQ(firstDifference(input, output), -1) << "reverb type " << reverbType;
    }
}

struct ReverbTail
{
    int reverbType;
    double tailSeconds;
};

class ModeLayerReverbTail : public ::testing::TestWithParam<ReverbTail>
{
};

// After REVERB goes off the selected network rings for its tail time and is then cleared, not run again.
TEST_P(ModeLayerReverbTail, NetworkRingsForItsTailThenFallsSilent)
{
    const auto c = GetParam();
    ModeLayerRig rig;
    auto config = configWith({stageReverb});
    config.colourOn = true;
    config.reverbType = c.reverbType;
    config.lowCutHz = 20.0f;
    rig.engine->setConfig(config);

    const int off = seconds(0.5);
    juce::AudioBuffer<float> audio(2, off + seconds(c.tailSeconds + 0.5));
    audio.clear();
    test::fillNoise(audio, 0.3f, 3);
    audio.clear(off - seconds(0.1), audio.getNumSamples() - off + seconds(0.1));
    rig.render(audio, 0, off);
    rig.engine->setConfig(ModeLayerConfig{});
    rig.render(audio, off, audio.getNumSamples() - off);

    // The stage needs 30 ms to fade; the tail counts from then.
    const int end = off + seconds(0.03) + seconds(c.tailSeconds);
    EXPECT_GT(test::peak(audio, 0, end - seconds(0.2), seconds(0.15)), 0.0f);
    EXPECT_EQ(test::peak(audio, 0, end + rig.block), 0.0f);
    EXPECT_EQ(test::peak(audio, 1, end + rig.block), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Networks, ModeLayerReverbTail,
                         ::testing::Values(ReverbTail{1, 1.2}, ReverbTail{2, 2.8}, ReverbTail{3, 6.5}));

struct ImpulseLength
{
    double rate;
    int predelay;
    int tail;
};

class ModeLayerImpulse : public ::testing::TestWithParam<ImpulseLength>
{
};

// The built response is live right after prepare: the very first render already has the 30 ms pre-delay
// and the tail, never a dry copy of the send.
TEST_P(ModeLayerImpulse, ConvolutionRunsTheBuiltResponseFromTheFirstBlock)
{
    const auto c = GetParam();
    ModeLayerRig rig(c.rate);
    EXPECT_EQ(rig.engine->impulseResponseLength(), c.predelay + c.tail);
    EXPECT_EQ(rig.engine->liveImpulseResponseLength(), c.predelay + c.tail);

    rig.engine->setConfig(configWith({stageReverb}));
    const int at = 2000; // once the stage has faded in
    juce::AudioBuffer<float> audio(2, at + c.predelay + seconds(0.3, c.rate));
    test::fillImpulse(audio, at, 1.0f);
    rig.render(audio);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_LT(test::peak(audio, ch, at + 1, c.predelay - 1), 1.0e-6f) << "before the pre-delay";
        EXPECT_GT(test::peak(audio, ch, at + c.predelay + 1, seconds(0.2, c.rate)), 5.0e-4f) << "the tail";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ModeLayerImpulse,
                         ::testing::Values(ImpulseLength{48000.0, 1440, 201600},
                                           ImpulseLength{44100.0, 1323, 185220}));

TEST(ModeLayerFrame, SwitchingFromConvolutionToNetworkLetsTheConvolutionTailRing)
{
    auto renderWith = [](bool switchToNetwork)
    {
        ModeLayerRig rig;
        auto config = configWith({stageReverb});
        config.colourOn = true;
        config.reverbType = 0;
        rig.engine->setConfig(config);
        juce::AudioBuffer<float> audio(2, seconds(2.0));
        test::fillImpulse(audio, 2000, 1.0f);
        rig.render(audio, 0, seconds(0.5));
        if (switchToNetwork)
        {
            config.reverbType = 1;
            rig.engine->setConfig(config);
        }
        rig.render(audio, seconds(0.5), seconds(1.5));
        return audio;
    };
    const auto stay = renderWith(false);
    const auto switched = renderWith(true);
    // The network only ever hears silence, so the switched render is the convolution's tail alone.
    EXPECT_GT(test::peak(switched, 0, seconds(1.0), seconds(1.0)), 1.0e-4f);
    for (int i = seconds(0.5); i < seconds(2.0); i += 97)
        ASSERT_NEAR(switched.getSample(0, i), stay.getSample(0, i), 1.0e-6f) << i;
}

TEST(ModeLayerFrame, RendersAreReproducible)
{
    auto renderOnce = []
    {
        ModeLayerRig rig;
        rig.engine->setConfig(everything(0));
        auto audio = noise(2, seconds(1.0), 0.3f, 11);
        rig.render(audio);
        return audio;
    };
    const auto first = renderOnce();
    const auto second = renderOnce();
    EXPECT_EQ(firstDifference(first, second), -1);
}

TEST(ModeLayerFrame, LongerChunkThanPreparedIsProcessedInPieces)
{
    ModeLayerRig rig(48000.0, 256);
    rig.engine->setConfig(everything(1));
    rig.block = 1000; // the rig now hands chunks longer than the engine was prepared for
    auto audio = noise(2, seconds(1.0));
    {
        test::AllocationGuard guard;
        rig.render(audio);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_TRUE(test::allFinite(audio));
}

// Every stage, the coefficient redesigns of tone, colour, drums, vox and muffle, the reverb choices and the
// convolution running out, all without a heap allocation.
TEST(ModeLayerFrame, ProcessNeverAllocates)
{
    ModeLayerRig rig(48000.0, 512);
    auto audio = noise(2, seconds(10.0));
    test::AllocationGuard guard;
    for (int part = 0; part < 20; ++part)
    {
        auto config = part < 10 ? everything(part % 4) : ModeLayerConfig{};
        config.toneHz = 3500.0f + 1000.0f * (float)part;
        config.tiltDb = -5.0f + (float)part;
        config.lowCutHz = part % 2 == 0 ? 70.0f : 120.0f;
        config.voxToneHz = 650.0f + 100.0f * (float)part;
        config.voxLowHz = 60.0f + 10.0f * (float)part;
        config.voxDrive = 1.0f + 0.05f * (float)part;
        config.drumLevels[part % 6] = 0.2f + 0.05f * (float)part;
        config.drumVariant = part % 3;
        config.muffleHz = 650.0f + 200.0f * (float)part;
        config.muffleDepth = 0.8f + 0.1f * (float)part;
        config.pitchSemitones = -12.0f + (float)part;
        rig.engine->setConfig(config);
        rig.engine->setControls(100.0f - 5.0f * (float)part, 0.5f, part % 2 == 0);
        rig.render(audio, seconds(0.5) * part, seconds(0.5));
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane

/*
 * Drives a complete processor through ProcessorHarness and checks the shell around its effects:
 * identity, bus layouts, chunking, tempo and beat tracking, soft clipping, bad samples and rates,
 * and allocation on the calling thread. A test sets parameters or play head fields first, then
 * calls process, which overwrites the block in place, and compares the block or the processor's
 * getters with worked-out numbers. Beat position and effect state carry over between blocks, so
 * several table-driven tests build a new harness per case. The beat getter gives the position
 * where the last block started, so progress shows from the second call on.
 */
#include "presets/model/PresetData.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// VOCAL CHAIN with A/B dry held leaves the effect stages out, so what comes back is the frame alone.
void isolateFrame(ProcessorHarness& h)
{
    h.set("fxMode", 7);
    h.set("dry", 1);
}

// With one constant in all channels, the expected output is the same at any index, so checking a
// single sample per channel is enough.
juce::AudioBuffer<float> constantBlock(int channels, int samples, float value)
{
    juce::AudioBuffer<float> b(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, samples);
    return b;
}

TEST(ProcessorFrame, IdentifiesItselfToHosts)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    EXPECT_EQ(p.getName(), "QUORVANE");
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 6.0);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "INIT"); // the one program is the current preset, never nameless
    PresetData named;
    named.name = "Dusty Keys";
    p.applyPreset(named);
    EXPECT_EQ(p.getProgramName(0), "Dusty Keys");
    // A default-constructed preset does not bring back the "INIT" of a new processor; its name
    // reads "Default".
    p.applyPreset(PresetData{});
    EXPECT_EQ(p.getProgramName(0), "Default");
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(p.getMainBusNumOutputChannels(), 2);
}

TEST(ProcessorFrame, AcceptsMatchingMonoOrStereoLayoutsOnly)
{
    ProcessorHarness h;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool supported;
    };
    // The 5.1 pair matches on both sides and is still refused, so equal input and output sets are
    // not sufficient. The two mixed pairs show that neither down-mixing nor up-mixing is offered.
    const Case cases[] = {{Set::stereo(), Set::stereo(), true},
                          {Set::mono(), Set::mono(), true},
                          {Set::stereo(), Set::mono(), false},
                          {Set::mono(), Set::stereo(), false},
                          {Set::create5point1(), Set::create5point1(), false}};
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(h.processor->checkBusesLayoutSupported(layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST(ProcessorFrame, ChunkSizeFollowsThePreparedBlockWithAFloorOf32)
{
    // A block of 16 is raised to 32, 32 sits exactly on the floor, and 1000 shows that sizes are
    // not rounded to a power of two. The first entry spells out std::pair so that the braced ones
    // after it take the same type.
    for (auto [block, chunk] : {std::pair{512, 512}, {16, 32}, {32, 32}, {1000, 1000}})
    {
        ProcessorHarness h(48000.0, block);
        EXPECT_EQ(h.processor->getChunkSize(), chunk) << "block " << block;
    }
}

// The capture ring stamps each chunk's first sample, so its last stamp shows how the block was cut.
TEST(ProcessorFrame, LongBlocksRenderInChunksOfThePreparedSize)
{
    struct Case
    {
        int preparedBlock, hostBlock;
        int64_t lastChunkStart;
    };
    // 2048 samples in chunks of 512 start at 0, 512, 1024 and 1536. A prepared size of 16 gives
    // chunks of 32, so 100 splits into 32 + 32 + 32 + 4 and the last starts at 96. 700 leaves a
    // short chunk of 188 at 512.
    const Case cases[] = {{512, 2048, 1536}, {16, 100, 96}, {512, 512, 0}, {512, 700, 512}};
    for (const auto& c : cases)
    {
        ProcessorHarness h(48000.0, c.preparedBlock);
        h.processor->getCaptureRing().resize(48000.0);
        juce::AudioBuffer<float> block(2, c.hostBlock);
        block.clear();
        h.process(block);
        const auto& ring = h.processor->getCaptureRing();
        // The total counts samples rather than chunks, and short last chunks add just their real
        // length.
        EXPECT_EQ(ring.total.load(), c.hostBlock);
        EXPECT_EQ(ring.blockStart.load(), c.lastChunkStart) << c.preparedBlock << " / " << c.hostBlock;
    }
}

TEST(ProcessorFrame, HostTempoOutsideTheOpenRangeFallsBackTo120)
{
    struct Case
    {
        std::optional<double> hostBpm;
        double expected;
    };
    // Both ends are excluded: 1.0 and 1000.0 fall back, while 1.5 and 999.9 pass unchanged. A
    // tempo that is offered but unusable gives 120, not the parameter's 140, which is reserved for
    // a host that offers none. NaN needs its own row because every ordered comparison with it is
    // false, so a test for "too low or too high" would let it through.
    const Case cases[] = {{0.0, 120},
                          {1000.0, 120},
                          {999.9, 999.9},
                          {1.0, 120},
                          {1.5, 1.5},
                          {-50.0, 120},
                          {std::numeric_limits<double>::quiet_NaN(), 120},
                          {std::nullopt, 140}}; // no host tempo: the "tempo" parameter
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.playHead.bpm = c.hostBpm;
        juce::AudioBuffer<float> block(2, 256);
        block.clear();
        h.process(block);
        EXPECT_DOUBLE_EQ(h.processor->getHostBpm(), c.expected);
    }
}

TEST(ProcessorFrame, OwnBeatCounterRunsWhileTheHostIsStopped)
{
    ProcessorHarness h(48000.0, 480);
    h.playHead.bpm = 120.0;
    h.playHead.ppq = 64.0; // a stopped host's position is not followed
    h.playHead.playing = false;

    juce::AudioBuffer<float> block(2, 480);
    block.clear();
    // The three blocks start at 0, 0.02 and 0.04 beats, although the host reports 64 throughout.
    for (int i = 0; i < 3; ++i)
    {
        h.process(block);
        EXPECT_NEAR(h.processor->getHostPpq(), i * 0.02, 1e-12); // 480 samples at 120 BPM = 0.02 beats
        EXPECT_FALSE(h.processor->isHostPlaying());
    }

    h.playHead.playing = true; // pressing play jumps to the host's position
    h.process(block);
    EXPECT_DOUBLE_EQ(h.processor->getHostPpq(), 64.0);
    EXPECT_TRUE(h.processor->isHostPlaying());

    // The playing block began at 64.0 and lasted 0.02 beats, so the counter continues at 64.02
    // instead of returning to the 0.06 it had reached before play.
    h.playHead.playing = false; // stopping again runs on from where the host was
    h.process(block);
    EXPECT_NEAR(h.processor->getHostPpq(), 64.02, 1e-9);
}

TEST(ProcessorFrame, PlayHeadWithoutBeatPositionKeepsTheOwnCounter)
{
    ProcessorHarness h(48000.0, 480);
    h.playHead.ppq.reset();
    h.playHead.playing = true;
    juce::AudioBuffer<float> block(2, 480);
    block.clear();
    h.process(block);
    h.process(block);
    // A step of 0.02 beats per 480 samples means 120 BPM was in force. The playing flag is still
    // taken from the host even though the position is not.
    EXPECT_NEAR(h.processor->getHostPpq(), 0.02, 1e-12);
    EXPECT_TRUE(h.processor->isHostPlaying());

    h.playHead.answers = false; // a play head with no position at all
    h.process(block);
    EXPECT_FALSE(h.processor->isHostPlaying());
    // This is the start of the third block, so it depends on the lengths and tempo of the first
    // two and not on the tempo used once the play head stops answering.
    EXPECT_NEAR(h.processor->getHostPpq(), 0.04, 1e-12);
}

TEST(ProcessorFrame, NonFiniteHostPositionIsIgnored)
{
    // Infinity is tried beside NaN because either one would stick: adding a block's beats to it
    // never gives a finite number again.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        ProcessorHarness h(48000.0, 480);
        h.playHead.playing = true;
        h.playHead.ppq = bad;
        juce::AudioBuffer<float> block(2, 480);
        block.clear();
        h.process(block);
        h.process(block);
        EXPECT_NEAR(h.processor->getHostPpq(), 0.02, 1e-12);

        h.playHead.playing = false; // the own counter runs on from a finite place
        h.process(block);
        EXPECT_NEAR(h.processor->getHostPpq(), 0.04, 1e-12);
    }
}

TEST(ProcessorFrame, NoPlayHeadRunsAtTheTempoParameter)
{
    ProcessorHarness h(48000.0, 480);
    h.processor->setPlayHead(nullptr);
    juce::AudioBuffer<float> block(2, 480);
    block.clear();
    h.process(block);
    h.process(block);
    EXPECT_DOUBLE_EQ(h.processor->getHostBpm(), 140.0);
    // One block lasts 0.01 s, and 140 BPM is 2.3333 beats per second, so the second block starts
    // at about 0.02333 beats.
    EXPECT_NEAR(h.processor->getHostPpq(), 480.0 / 48000.0 * 140.0 / 60.0, 1e-12);
}

TEST(ProcessorFrame, SoftClipBendsOnlyAboveTheKnee)
{
    struct Case
    {
        float in, out;
    };
    // The values fit 0.79 + 0.2 * tanh((x - 0.79) / 0.2) above a knee at 0.79, mirrored for
    // negative input. For 1.0 that is 0.79 + 0.2 * tanh(1.05) = 0.9463613, and for 10.0 the tanh
    // saturates at the ceiling of 0.99. Up to the knee, samples pass unchanged.
    const Case cases[] = {{1.0f, 0.9463613f}, {-1.0f, -0.9463613f}, {0.79f, 0.79f},
                          {0.5f, 0.5f},       {-0.3f, -0.3f},       {10.0f, 0.99f}};
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        isolateFrame(h);
        auto block = constantBlock(2, 512, c.in);
        h.process(block);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(block.getSample(ch, 100), c.out, 1e-6f) << "input " << c.in;
    }
}

TEST(ProcessorFrame, ClearsExtraOutputChannelsAndLeavesEmptyBlocksAlone)
{
    ProcessorHarness h;
    isolateFrame(h);
    auto wide = constantBlock(3, 64, 0.25f);
    h.process(wide);
    // Channel 2 lies beyond the stereo pair and must be exactly zero, not merely quiet. The 0.25
    // in channel 0 is below the soft clip's knee, so it comes back as it went in.
    EXPECT_EQ(test::peak(wide, 2), 0.0f);
    EXPECT_NEAR(wide.getSample(0, 10), 0.25f, 1e-7f);

    juce::AudioBuffer<float> empty(2, 0);
    h.process(empty);
    EXPECT_EQ(empty.getNumSamples(), 0);

    const auto before = h.processor->getLastProcessBlockMs();
    // The reverse of the block before: a length but no channels, so there is no write pointer to
    // fetch and no audio to compare afterwards.
    juce::AudioBuffer<float> none(0, 64);
    h.process(none);
    EXPECT_GE(h.processor->getLastProcessBlockMs(), before);
}

TEST(ProcessorFrame, NonFiniteInputSamplesBecomeSilence)
{
    for (int mode : {0, 1, 7, 8})
    {
        ProcessorHarness h;
        h.set("fxMode", mode);
        juce::AudioBuffer<float> block(2, 512);
        test::fillSine(block, 440.0, 48000.0, 0.5f);
        // The three bad values cover NaN and both infinities, and they reach both channels, early
        // and late in the block.
        block.setSample(0, 3, std::numeric_limits<float>::quiet_NaN());
        block.setSample(1, 7, std::numeric_limits<float>::infinity());
        block.setSample(0, 300, -std::numeric_limits<float>::infinity());
        h.process(block);
        EXPECT_TRUE(test::allFinite(block)) << "mode " << mode;

        // Later blocks are not poisoned either.
        test::fillSine(block, 440.0, 48000.0, 0.5f);
        h.process(block);
        EXPECT_TRUE(test::allFinite(block)) << "mode " << mode;
        // Finite output alone would also be met by a processor that had gone silent for good, so
        // the second block must carry signal too.
        EXPECT_GT(test::rms(block, 0), 0.0f) << "mode " << mode;
    }
}

TEST(ProcessorFrame, ZeroSampleRatePreparesEveryUnitAt44100)
{
    ProcessorHarness h(48000.0, 512);
    h.processor->prepareToPlay(0.0, 512);
    h.processor->setPlayHead(nullptr);
    juce::AudioBuffer<float> block(2, 441);
    test::fillSine(block, 440.0, 44100.0, 0.5f);
    h.process(block);
    h.process(block);
    EXPECT_TRUE(test::allFinite(block));
    // 441 samples are 0.01 s at 44.1 kHz, which gives about 0.02333 beats at 140 BPM. Had the
    // earlier 48 kHz stayed in use, the result would be about 0.02144.
    EXPECT_NEAR(h.processor->getHostPpq(), 441.0 / 44100.0 * 140.0 / 60.0, 1e-12);
}

// Rates from 8 kHz to 384 kHz are taken as they are; anything else prepares at 44.1 kHz like no rate at all.
// An infinite rate used to end the process in a failed allocation.
TEST(ProcessorFrame, SampleRatesOutsideTheSupportedRangeFallBackTo44100)
{
    const double inf = std::numeric_limits<double>::infinity();
    // 7999 and 384001 lie just outside the range, while 8000 and 384000 are its inclusive ends.
    // The denormal is greater than zero, so a plain "rate > 0" check would accept it.
    const struct
    {
        double offered;
        double prepared;
    } cases[] = {
        {0.0, 44100.0},      {-48000.0, 44100.0}, {std::numeric_limits<double>::quiet_NaN(), 44100.0},
        {inf, 44100.0},      {-inf, 44100.0},     {1.0e8, 44100.0},
        {384001.0, 44100.0}, {7999.0, 44100.0},   {std::numeric_limits<double>::denorm_min(), 44100.0},
        {8000.0, 8000.0},    {96000.0, 96000.0},  {384000.0, 384000.0}};
    // One processor is prepared again for each row, so the cases also cover moving from one rate
    // to another with a processor that has already rendered.
    ProcessorHarness h(48000.0, 256);
    h.playHead.playing = true;
    juce::AudioBuffer<float> block(2, 256);
    for (const auto& c : cases)
    {
        h.processor->prepareToPlay(c.offered, 256);
        EXPECT_EQ(h.processor->getCurrentSampleRate(), c.prepared) << c.offered;
        test::fillSine(block, 440.0, c.prepared, 0.5f);
        h.process(block);
        EXPECT_TRUE(test::allFinite(block)) << c.offered;
    }
}

TEST(ProcessorFrame, PublishesASolvedSnapshotAtConstruction)
{
    ProcessorHarness h;
    const auto snap = h.processor->readSnapshot();
    EXPECT_EQ(snap.moveCount, 0);
    EXPECT_EQ(snap.historyLength, 0);
    EXPECT_EQ(snap.cube.distance(), 0);
    // A zero first character is an empty C string: no twist has been made yet.
    EXPECT_EQ(snap.lastTwistName[0], 0);
}

TEST(ProcessorFrame, ProcessBlockAllocatesNothingInAnyMode)
{
    for (int mode = 0; mode <= 8; ++mode)
    {
        ProcessorHarness h(48000.0, 256);
        h.set("fxMode", mode);
        h.playHead.playing = true;
        // With a chunk of 256, 1000 samples are cut into 256 + 256 + 256 + 232.
        juce::AudioBuffer<float> block(2, 1000); // longer than a chunk: cut into views
        test::fillNoise(block, 0.5f, mode);
        h.process(block); // the first block may reconfigure for the mode
        test::fillNoise(block, 0.5f, mode + 100);
        // The guard starts after the buffer is filled and the mode has settled, so what it counts
        // comes from the process call alone.
        const test::AllocationGuard guard;
        h.process(block);
        EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << "mode " << mode;
    }
}

// With the cube scrambled and every effect a mode plays switched on, so that the reverbs, the convolution's
// spread work and the slice voices all run, at the smallest and the largest blocks a host sends.
TEST(ProcessorFrame, ProcessBlockAllocatesNothingWithEveryEffectAtSmallAndLargeBlocks)
{
    for (const int blockSize : {32, 4096})
        for (int mode = 0; mode <= 8; ++mode)
        {
            ProcessorHarness h(48000.0, blockSize);
            h.set("fxMode", mode);
            h.set("intensity", 100.0);
            h.playHead.playing = true;
            for (int seed = 1; seed <= 2; ++seed)
                h.processor->pushCommand({ProcessorCommand::daily, 0, 1, 1, 20260100 + seed, 0});
            for (int i = 0; i < numCubeFxEffects; ++i)
                h.processor->pushCommand({ProcessorCommand::setLevel, 0, 1, 1, i, 80});
            // Indices from 100 up address the second group of effects, keeping them apart from the
            // cube effects, which count from 0.
            for (int i = 0; i < numMoreFxEffects; ++i)
                h.processor->pushCommand({ProcessorCommand::setLevel, 0, 1, 1, 100 + i, 80});
            juce::AudioBuffer<float> block(2, blockSize);
            test::fillNoise(block, 0.5f, mode);
            h.process(block); // applies the commands
            const test::AllocationGuard guard;
            // This runs for at least one second of audio: 1500 blocks of 32, or 12 blocks of 4096.
            // The noise fill happens under the guard as well, so it must not allocate either.
            for (int pos = 0; pos < 48000; pos += blockSize)
            {
                test::fillNoise(block, 0.5f, pos + mode);
                h.process(block);
            }
            EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << "mode " << mode << ", block " << blockSize;
        }
}

} // namespace
} // namespace quorvane

#include "processor/dsp/LoopPlayer.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace quorvane
{
namespace
{

constexpr double rate = 44100.0;
constexpr int fadeSamples = 441;

// Left holds its own sample index / length, right half of that, so a sample names its position.
std::shared_ptr<LoopData> rampLoop(int length, double bpm = 140.0, int bars = 4)
{
    auto loop = makeLoopData();
    loop->audio.setSize(2, length);
    for (int i = 0; i < length; ++i)
    {
        loop->audio.setSample(0, i, (float)i / (float)length);
        loop->audio.setSample(1, i, 0.5f * (float)i / (float)length);
    }
    loop->sampleRate = rate;
    loop->bpm = bpm;
    loop->bars = bars;
    return loop;
}

// Renders consecutive blocks from beat `ppq` on, the host playing or not; returns the output.
juce::AudioBuffer<float> render(LoopPlayer& player, int total, double& ppq, double bpm, bool playing,
                                int channels = 2, int block = 512)
{
    juce::AudioBuffer<float> out(channels, total);
    out.clear();
    for (int offset = 0; offset < total; offset += block)
    {
        const int n = std::min(block, total - offset);
        juce::AudioBuffer<float> view(out.getArrayOfWritePointers(), channels, offset, n);
        player.process(view, n, ppq, bpm, playing);
        if (playing)
            ppq += n * bpm / 60.0 / rate;
    }
    return out;
}

struct LoopPlayerTest : ::testing::Test
{
    void SetUp() override { player.prepare(rate); }
    LoopPlayer player;
};

TEST_F(LoopPlayerTest, WithoutALoopTheBufferIsUntouched)
{
    juce::AudioBuffer<float> buffer(2, 512);
    test::fillNoise(buffer, 0.5f, 7);
    juce::AudioBuffer<float> before(buffer);
    player.process(buffer, 512, 0.0, 120.0, true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i));
}

TEST_F(LoopPlayerTest, FourBarsAt140SpanFourHostBarsAt70)
{
    constexpr int loopLength = 16 * 18900; // 4 bars at 140 BPM and 44.1 kHz
    player.setLoop(rampLoop(loopLength));
    double ppq = 0.0;
    const auto out = render(player, 604800 + 4000, ppq, 70.0, true);

    // Half speed: output sample k plays loop sample k / 2, and beat 16 wraps to the start.
    for (int k : {fadeSamples, 1000, 100001, 302400, 604796})
    {
        EXPECT_NEAR(out.getSample(0, k), (float)(k / 2.0) / loopLength, 1.0e-5) << k;
        EXPECT_NEAR(out.getSample(1, k), 0.5f * (float)(k / 2.0) / loopLength, 1.0e-5) << k;
    }
    EXPECT_NEAR(out.getSample(0, 604800), 0.0f, 1.0e-6);
    EXPECT_NEAR(out.getSample(0, 604800 + 3000), 1500.0f / loopLength, 1.0e-5);
}

TEST_F(LoopPlayerTest, FadesInOverTenMillisecondsAtTheLevel)
{
    player.setLoop(rampLoop(44100, 120.0, 1));
    player.levelDb.store(-6.0f);
    double ppq = 1.0; // one beat in: loop sample 22050
    const auto out = render(player, 2000, ppq, 120.0, true);
    const float level = juce::Decibels::decibelsToGain(-6.0f);
    const auto expected = [](int k) { return (22050.0f + (float)k) / 44100.0f; };
    EXPECT_NEAR(out.getSample(0, 0), expected(0) / 441.0f, 1.0e-5);
    EXPECT_NEAR(out.getSample(0, 220), expected(220) * 221.0f / 441.0f, 1.0e-4);
    // The ramp stops at the level, reached within the 441 samples of a ramp to unity.
    for (int k : {fadeSamples, 1500})
        EXPECT_NEAR(out.getSample(0, k), expected(k) * level, 1.0e-4) << k;
}

TEST_F(LoopPlayerTest, StoppingFadesOutWithinTenMillisecondsRunningOnFromItsOwnBeat)
{
    player.setLoop(rampLoop(44100, 120.0, 1));
    double ppq = 3.0;
    render(player, 4096, ppq, 120.0, true);

    // Stopped, the position comes from the player's own beat counter, which starts at 0.
    const auto out = render(player, 2048, ppq, 120.0, false);
    for (int k : {0, 100, 300})
        EXPECT_NEAR(out.getSample(0, k), (1.0f - (float)(k + 1) / 441.0f) * (float)k / 44100.0f, 1.0e-5) << k;
    for (int k = fadeSamples; k < 2048; ++k)
        ASSERT_EQ(out.getSample(0, k), 0.0f) << k;
    EXPECT_NEAR(player.ownBeat, 2048 * 2.0 / rate, 1.0e-12);
}

TEST_F(LoopPlayerTest, LevelsAtOrBelowMinus100AreSilenceAndOffIsSilence)
{
    for (float db : {-100.0f, -150.0f})
    {
        LoopPlayer p;
        p.prepare(rate);
        p.setLoop(rampLoop(44100));
        p.levelDb.store(db);
        double ppq = 0.0;
        const auto out = render(p, 2048, ppq, 120.0, true);
        EXPECT_EQ(test::peak(out, 0), 0.0f) << db;
    }
    player.setLoop(rampLoop(44100));
    player.on.store(false);
    double ppq = 0.0;
    EXPECT_EQ(test::peak(render(player, 2048, ppq, 120.0, true), 0), 0.0f);
}

TEST_F(LoopPlayerTest, ANewLoopFadesInAgain)
{
    player.setLoop(rampLoop(44100, 120.0, 1));
    double ppq = 0.5;
    render(player, 2048, ppq, 120.0, true);
    EXPECT_FLOAT_EQ(player.gain, 1.0f);

    player.setLoop(rampLoop(44100, 120.0, 1));
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    player.process(buffer, 64, ppq, 120.0, true);
    EXPECT_NEAR(player.gain, 64.0f / 441.0f, 1.0e-6);
}

TEST_F(LoopPlayerTest, MonoBuffersGetTheAverageAndBeatsBeforeZeroWrap)
{
    player.setLoop(rampLoop(44100, 120.0, 1)); // beats of 22050 samples; the recording wraps after 2
    double ppq = -1.0;                         // beat 3 of the 4-beat loop: sample 66150 mod 44100
    const auto out = render(player, 1024, ppq, 120.0, true, 1);
    const int k = 1000;
    EXPECT_NEAR(out.getSample(0, k), 0.75f * (22050.0f + k) / 44100.0f, 1.0e-5);
}

// A tempo or length that is zero, negative or not a number plays as 140 BPM and 4 bars.
TEST_F(LoopPlayerTest, UnusableTempoOrBarsPlayAsTheDefaults)
{
    double ppq = 0.0;
    LoopPlayer reference;
    reference.prepare(rate);
    reference.setLoop(rampLoop(50000, 140.0, 4));
    const auto expected = render(reference, 4096, ppq, 97.0, true);

    const struct
    {
        double bpm;
        int bars;
    } cases[] = {{0.0, 4},   {-5.0, 4},   {std::nan(""), 4}, {std::numeric_limits<double>::infinity(), 4},
                 {140.0, 0}, {140.0, -3}, {0.0, 0}};
    for (const auto& c : cases)
    {
        LoopPlayer p;
        p.prepare(rate);
        p.setLoop(rampLoop(50000, c.bpm, c.bars));
        double pos = 0.0;
        const auto out = render(p, 4096, pos, 97.0, true);
        for (int k = 0; k < 4096; k += 97)
            ASSERT_EQ(out.getSample(0, k), expected.getSample(0, k)) << c.bpm << " " << c.bars;
    }
}

TEST_F(LoopPlayerTest, ExtremeTempoLengthAndPositionStayFinite)
{
    const struct
    {
        double bpm;
        int bars;
        double ppq;
    } cases[] = {{1.0e-300, 4, 0.0},
                 {140.0, std::numeric_limits<int32_t>::max(), 1.0e15},
                 {1.0e300, 4, 3.0},
                 {140.0, 4, std::nan("")},
                 {140.0, 4, -1.0e18}};
    for (const auto& c : cases)
    {
        LoopPlayer p;
        p.prepare(rate);
        p.setLoop(rampLoop(1000, c.bpm, c.bars));
        double ppq = c.ppq;
        const auto out = render(p, 2048, ppq, 120.0, true);
        EXPECT_TRUE(test::allFinite(out)) << c.bpm << " " << c.bars << " " << c.ppq;
        EXPECT_LE(test::peak(out, 0), 1.0f);
    }
}

// A render thread that stalls (a host's busy thread, a debugger) may still hold the loop it took at its last
// block, however long ago: a replaced loop goes only once the render has taken a later one.
TEST_F(LoopPlayerTest, ReplacedLoopsLiveUntilTheRenderHasTakenALaterOne)
{
    juce::AudioBuffer<float> buffer(2, 64);
    auto renderOneBlock = [&]
    {
        buffer.clear();
        player.process(buffer, 64, 0.0, 120.0, true);
    };

    auto first = rampLoop(100);
    std::weak_ptr<LoopData> firstWeak = first;
    player.setLoop(std::move(first));
    renderOneBlock(); // the render now holds the first loop, then stalls

    player.setLoop(rampLoop(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // longer than any fixed grace period
    player.setLoop(rampLoop(100));
    player.setLoop(rampLoop(100));
    EXPECT_FALSE(firstWeak.expired()); // however many replacements, however late
    EXPECT_EQ(player.getNumRetired(), 3u);

    renderOneBlock(); // the render takes the newest loop
    player.setLoop(rampLoop(100));
    EXPECT_TRUE(firstWeak.expired());
    EXPECT_EQ(player.getNumRetired(), 1u); // only the loop the render took last
    ASSERT_NE(player.getCurrent(), nullptr);
}

// Each publication fades in, even when the new loop sits where an old one was.
TEST_F(LoopPlayerTest, RepublishingTheSameLoopFadesInAgain)
{
    auto loop = rampLoop(44100);
    player.setLoop(loop);
    double ppq = 0.25;
    render(player, 4096, ppq, 120.0, true);
    player.setLoop(loop);
    const auto out = render(player, 64, ppq, 120.0, true);
    EXPECT_LT(std::abs(out.getSample(0, 0)), 0.01f);
}

TEST_F(LoopPlayerTest, PlaysWithoutAllocating)
{
    player.setLoop(rampLoop(44100));
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    test::AllocationGuard guard;
    for (int i = 0; i < 50; ++i)
        player.process(buffer, 512, i * 0.1, 120.0, i % 7 != 0);
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane

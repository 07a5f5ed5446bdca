/*
 * Checks slice playback on two levels. The first tests write a known signal into a HistoryRing,
 * start voices in a SliceVoicePool and read the pool's buses directly. The later ones run a whole
 * engine through CubeFxRig and read its scheduler's latest mute and duck windows, or the sound
 * itself, to see when steps and events fire. Times are absolute sample counts since the engine was
 * prepared, while the beat position can be shifted separately through ppqAtStart. Windows hold
 * only the latest entry, so a test that collects several must look after each chunk.
 */
#include "CubeFxRig.h"
#include "engines/cubefx/HistoryRing.h"
#include "engines/cubefx/SliceVoicePool.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

namespace quorvane
{
namespace
{

using cubefx::HistoryRing;
using cubefx::SliceVoicePool;
using test::CubeFxRig;
using test::withEffects;

constexpr double rate = 48000.0;

// A history filled by a function of time, and a pool rendering from it.
struct PoolFixture
{
    // Both channels get the same signal, written in time order from 0. The block is the longest
    // stretch one render call may ask for, and the samples must reach past the positions the
    // voices read.
    explicit PoolFixture(const std::function<float(juce::int64)>& signal, int samples = 20000,
                         int block = 4096)
    {
        history.prepare();
        for (juce::int64 t = 0; t < samples; ++t)
            history.write(t, signal(t), signal(t));
        pool.prepare(block);
    }
    HistoryRing history;
    SliceVoicePool pool;
};

// Equal start and end rates keep the speed constant. The kind decides the bus pair: stutter voices
// come out on buses 4 and 5.
SliceVoice voice(juce::int64 start, int length, double readPos, double rate_, int envelope, float fade)
{
    SliceVoice v;
    v.kind = SliceVoice::stutter;
    v.start = start;
    v.length = length;
    v.readPos = readPos;
    v.rate = v.endRate = rate_;
    v.envelope = envelope;
    v.fade = fade;
    v.gain = 1.0f;
    return v;
}

TEST(SliceVoicePool, AStutterSliceAtHalfRateCoversTheFirstHalfOfItsSource)
{
    // The signal is its own clock: each sample holds its time * 1e-4, so a bus value tells which
    // source position was read.
    PoolFixture f([](juce::int64 t) { return (float)t * 1e-4f; });
    f.pool.start(voice(10000, 1000, 5000.0, 0.5, SliceVoice::sliceFades, 40.0f));
    // Starts at 5500, the end of the half-rate span, and reads back to 5000, so both voices cover
    // the same source.
    auto reversed = voice(10000, 1000, 5000.0 + 1000 * 0.5, 0.5, SliceVoice::sliceFades, 40.0f);
    reversed.reverse = true;
    reversed.kind = SliceVoice::spray; // its own bus pair
    f.pool.start(reversed);
    f.pool.render(f.history, 10000, 1000);

    // These offsets lie clear of the 40-sample fades, where the envelope is 1. At 500 both
    // directions meet at position 5250 and give 0.525.
    for (const int k : {100, 500, 900})
    {
        EXPECT_NEAR(f.pool.bus(4)[k], (5000.0 + 0.5 * k) * 1e-4, 1e-5) << k;
        EXPECT_NEAR(f.pool.bus(0)[k], (5500.0 - 0.5 * k) * 1e-4, 1e-5) << k;
    }
    // The last sample read lies just short of the middle of the source sixteenth.
    EXPECT_NEAR(f.pool.bus(4)[999] / ((1000.0 - 999.0) / 40.0), (5000.0 + 499.5) * 1e-4, 1e-4);
}

// The offset k counts from the start of the voice, and level is the envelope expected there.
struct EnvelopeCase
{
    const char* name;
    int envelope;
    int length;
    float fade;
    int k;
    float level;
};

class SliceVoiceEnvelopes : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(SliceVoiceEnvelopes, ShapeTheVoiceOverItsLength)
{
    const auto c = GetParam();
    // With a constant source of 1 the bus shows the envelope itself. Rendering starts at the
    // voice's own start time, so the bus index equals the voice's age.
    PoolFixture f([](juce::int64) { return 1.0f; });
    f.pool.start(voice(1000, c.length, 0.0, 1.0, c.envelope, c.fade));
    f.pool.render(f.history, 1000, 4096);
    EXPECT_NEAR(f.pool.bus(4)[c.k], c.level, 1e-4) << c.name;
}

// Linear and slice fades give age / fade, so 5 of 10 is 0.5 and 5 of 20 is 0.25, and a fade
// shorter than a sample is held at 1. The swell falls over its last 100 samples: 1.15 * 50 / 100 =
// 0.575 at 950. The stop shape is at half level 150 samples before its end, so it falls more
// slowly than its 60-sample rise. Age 1000 is already past the end.
INSTANTIATE_TEST_SUITE_P(
    Shapes, SliceVoiceEnvelopes,
    ::testing::Values(EnvelopeCase{"LinearStart", SliceVoice::linearFades, 100, 10.0f, 0, 0.0f},
                      EnvelopeCase{"LinearRise", SliceVoice::linearFades, 100, 10.0f, 5, 0.5f},
                      EnvelopeCase{"LinearHold", SliceVoice::linearFades, 100, 10.0f, 50, 1.0f},
                      EnvelopeCase{"LinearFall", SliceVoice::linearFades, 100, 10.0f, 95, 0.5f},
                      EnvelopeCase{"LinearTinyFade", SliceVoice::linearFades, 100, 0.25f, 1, 1.0f},
                      EnvelopeCase{"SliceRise", SliceVoice::sliceFades, 100, 20.0f, 5, 0.25f},
                      EnvelopeCase{"SwellStart", SliceVoice::swell, 1000, 100.0f, 0, 0.08f},
                      EnvelopeCase{"SwellPeak", SliceVoice::swell, 1000, 100.0f, 900, 1.15f},
                      EnvelopeCase{"SwellFade", SliceVoice::swell, 1000, 100.0f, 950, 0.575f},
                      EnvelopeCase{"StopRise", SliceVoice::holdThenFade, 1000, 60.0f, 30, 0.5f},
                      EnvelopeCase{"StopHold", SliceVoice::holdThenFade, 1000, 60.0f, 500, 1.0f},
                      EnvelopeCase{"StopFall", SliceVoice::holdThenFade, 1000, 60.0f, 850, 0.5f},
                      EnvelopeCase{"Ended", SliceVoice::holdThenFade, 1000, 60.0f, 1000, 0.0f}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SliceVoicePool, TheSwellRisesExponentially)
{
    PoolFixture f([](juce::int64) { return 1.0f; });
    f.pool.start(voice(0, 1000, 0.0, 1.0, SliceVoice::swell, 100.0f));
    f.pool.render(f.history, 0, 1000);
    // The rise takes the length less the fade, 900 samples, so 450 is halfway. An exponential rise
    // gives 0.08 * sqrt(14.375) = 0.303 there; a linear one would give 0.615.
    EXPECT_NEAR(f.pool.bus(4)[450], 0.08 * std::pow(1.15 / 0.08, 0.5), 1e-4);
    EXPECT_NEAR(*std::max_element(f.pool.bus(4), f.pool.bus(4) + 1000), 1.15, 1e-3);
}

// The shares are named output first: leftFromRight is how much of the right input reaches the left
// output.
struct PanCase
{
    float pan;
    float leftFromLeft, leftFromRight, rightFromRight, rightFromLeft;
};

class SliceVoicePan : public ::testing::TestWithParam<PanCase>
{
};

TEST_P(SliceVoicePan, FoldsTheFarChannelIntoTheNearOne)
{
    const auto c = GetParam();
    HistoryRing history;
    history.prepare();
    for (juce::int64 t = 0; t < 100; ++t)
        history.write(t, 1.0f, 0.001f); // left and right told apart by size
    SliceVoicePool pool;
    pool.prepare(64);
    auto v = voice(50, 40, 0.0, 1.0, SliceVoice::linearFades, 1.0f);
    v.pan = c.pan;
    pool.start(v);
    pool.render(history, 50, 20);
    // At age 10 the one-sample fade is over, so just the pan weights remain. At -0.5 the left bus
    // reads 1 + 0.001 * 0.7071, and the tolerance of 1e-6 still resolves the small share.
    EXPECT_NEAR(pool.bus(4)[10], c.leftFromLeft + 0.001f * c.leftFromRight, 1e-6);
    EXPECT_NEAR(pool.bus(5)[10], 0.001f * c.rightFromRight + c.rightFromLeft, 1e-6);
}

// At -0.5 the left side keeps its own signal and gains cos(pi/4) = 0.7071 of the right, while the
// right side drops to that share of itself. A pan of 3 must act as 1.
INSTANTIATE_TEST_SUITE_P(Pans, SliceVoicePan,
                         ::testing::Values(PanCase{0.0f, 1.0f, 0.0f, 1.0f, 0.0f},
                                           PanCase{-1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
                                           PanCase{1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
                                           PanCase{-0.5f, 1.0f, 0.70710678f, 0.70710678f, 0.0f},
                                           PanCase{3.0f, 0.0f, 0.0f, 1.0f, 1.0f}));

TEST(SliceVoicePool, VoicesWaitForTheirStartAndPlayOnAcrossChunksForTheirLength)
{
    PoolFixture f([](juce::int64) { return 1.0f; });
    f.pool.start(voice(300, 500, 0.0, 1.0, SliceVoice::linearFades, 1.0f));
    f.pool.render(f.history, 0, 400);
    // A centred voice still takes cos(pi/2) of the right side, -4e-8 in single precision.
    EXPECT_EQ(f.pool.bus(4)[299], 0.0f);
    EXPECT_EQ(f.pool.bus(4)[300], 0.0f); // the fade starts from zero
    EXPECT_NEAR(f.pool.bus(4)[301], 1.0f, 1e-6);
    // This chunk covers times 400 to 799, so its last index is the voice's last sample, where the
    // fade-out is still (500 - 499) / 1 = 1. The voice has to remember its age across the border.
    f.pool.render(f.history, 400, 400);
    EXPECT_NEAR(f.pool.bus(4)[0], 1.0f, 1e-6);
    EXPECT_NEAR(f.pool.bus(4)[398], 1.0f, 1e-6);
    EXPECT_NEAR(f.pool.bus(4)[399], 1.0f, 1e-6); // age 499 of 500
    EXPECT_EQ(f.pool.activeCount(), 1);          // ends at its next sample
    // The bus must read zero here rather than keep the previous chunk, and the voice gives its
    // slot back only in this call.
    f.pool.render(f.history, 800, 400);
    EXPECT_EQ(f.pool.bus(4)[0], 0.0f);
    EXPECT_EQ(f.pool.activeCount(), 0);
}

TEST(SliceVoicePool, DropsVoicesBeyondNinetySix)
{
    PoolFixture f([](juce::int64) { return 0.01f; });
    // The pool takes 96 of the 100 and ignores the rest without disturbing the ones that play. The
    // sum of 0.96 shows it: one voice more would add 0.01, a hundred times the tolerance.
    for (int i = 0; i < 100; ++i)
        f.pool.start(voice(0, 100000, 0.0, 1.0, SliceVoice::linearFades, 1.0f));
    EXPECT_EQ(f.pool.activeCount(), SliceVoicePool::numVoices);
    f.pool.render(f.history, 0, 100);
    EXPECT_NEAR(f.pool.bus(4)[50], 96 * 0.01f, 1e-4);
}

TEST(HistoryRing, ReadsFurtherBackThanTheRingClampToItsOldestSample)
{
    HistoryRing history;
    history.prepare();
    // Writing 5000 samples more than fit overwrites times 0 to 4999, so the oldest one left is
    // 5000.
    const juce::int64 total = HistoryRing::size + 5000;
    for (juce::int64 t = 0; t < total; ++t)
        history.write(t, (float)(t % 1000), 0.0f);
    const auto oldest = (double)(total - HistoryRing::size);
    EXPECT_EQ(history.read(0, oldest), (float)((total - HistoryRing::size) % 1000));
    // Time 4300 held the value 300 before it was overwritten, whereas the oldest sample holds 0,
    // so a read that wrapped around the ring would not go unnoticed by chance of equal values.
    EXPECT_EQ(history.read(0, oldest - 700.0), history.read(0, oldest));
    EXPECT_EQ(history.read(0, oldest - 1e7), history.read(0, oldest));
    // Halfway between two neighbouring samples the value lies halfway too. This holds as long as
    // the 0 to 999 sawtooth does not wrap between those two.
    EXPECT_NEAR(history.read(0, (double)total - 10.5), (float)((total - 11) % 1000) + 0.5f, 1e-3);
}

// ---- Steps and events on the beat grid -------------------------------------------------------------

juce::AudioBuffer<float> tone(double hz, int samples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b(2, samples);
    test::fillSine(b, hz, rate, amplitude);
    return b;
}

// A lower band from 44 Hz to 1 kHz, so a 300 Hz tone lies well inside STUTTER's band.
CubeFxConfig stutterEverywhere()
{
    auto c = withEffects({{fxStutter, 100}});
    c.splitHz = 1000.0;
    c.splitUpOctaves = 0.5;
    c.splitDownOctaves = 4.5;
    for (auto& step : c.stutterSteps)
        step = 1;
    return c;
}

struct GridCase
{
    double bpm;
    double ppqAtStart;
};

class CubeFxStutterGrid : public ::testing::TestWithParam<GridCase>
{
};

// Every step fires at full intensity: the live band is muted and the previous sixteenth (or the one before)
// plays in its place, starting exactly on a step of the host's grid.
TEST_P(CubeFxStutterGrid, ReplaysTheBurstOnALaterStep)
{
    const auto c = GetParam();
    CubeFxRig rig(rate, 480);
    rig.bpm = c.bpm;
    rig.ppqAtStart = c.ppqAtStart;
    rig.configure(stutterEverywhere(), 100.0f);

    // In samples: 6000 at 120 bpm, 8000 at 90 and about 4137.9 at 174. It stays fractional, so
    // errors do not add up over the steps.
    const double sixteenth = rate * 60.0 / c.bpm / 4.0;
    // First sample at or after a step. For 120 bpm and a start at beat 0.3, step 14 is beat 3.5,
    // so 3.2 beats or 76800 samples in. The 1e-6 stops a rounding error just above a whole number
    // from pushing it one sample on.
    auto boundary = [&](int step)
    { return (int)std::ceil((step / 4.0 - c.ppqAtStart) * 4.0 * sixteenth - 1e-6); };
    // Twelve steps of silence come first, so by the time the burst arrives the ramps have settled
    // and the history holds nothing else that could be replayed.
    const int burstStep = (int)std::ceil(c.ppqAtStart * 4.0) + 12;
    const int b0 = boundary(burstStep), b1 = boundary(burstStep + 1), b3 = boundary(burstStep + 3);

    juce::AudioBuffer<float> input(2, b3 + (int)sixteenth);
    input.clear();
    // The burst fills exactly one step and the rest is silent, so whatever sounds after b1 has to
    // come from the history.
    const auto burst = tone(300.0, b1 - b0);
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom(ch, b0, burst, ch, 0, b1 - b0);
    const auto out = rig.render(input);

    // Live burst muted within its own step (after the 2 ms gate), replayed on step + 1 or + 2.
    const float burstLevel = test::rms(burst, 0);
    EXPECT_LT(test::rms(out, 0, b0 + 480, b1 - b0 - 480), 0.05f * burstLevel);
    // The replay may fall on either of two steps, so the window spans both. A single replay fills
    // half of it, which already lowers the rms to 0.71 of its level.
    EXPECT_GT(test::rms(out, 0, b1, b3 - b1), 0.3f * burstLevel);

    int onset = -1;
    // The search begins 240 samples before the step, so that a replay starting too early is found
    // as well.
    for (int i = b1 - 240; i < b3 && onset < 0; ++i)
        if (std::abs(out.getSample(0, i)) > 0.05f)
            onset = i;
    ASSERT_GE(onset, 0);
    // Measured to the nearer of the two possible steps. The margin of 100 samples, about 2 ms,
    // leaves room for the fade-in to cross the threshold.
    const int sinceStep = std::min(std::abs(onset - b1), std::abs(onset - boundary(burstStep + 2)));
    EXPECT_LT(sinceStep, 100) << "onset " << onset << " not on a step (" << b1 << ")";
}

INSTANTIATE_TEST_SUITE_P(Positions, CubeFxStutterGrid,
                         ::testing::Values(GridCase{120.0, 0.0}, GridCase{120.0, 0.3}, GridCase{90.0, 7.9},
                                           GridCase{174.0, -0.6}));

TEST(CubeFxSteps, AChunkStartingOnBeatFourFiresStepSixteenAtItsFirstSample)
{
    CubeFxRig rig(rate, 480);
    rig.ppqAtStart = 3.0; // beat 4.0 arrives at sample 24000, a chunk boundary
    auto config = stutterEverywhere();
    // Only slot 0 stays on. Steps repeat every 16, so step 16 is the next one to use it.
    for (int i = 1; i < 16; ++i)
        config.stutterSteps[i] = 0;
    rig.configure(config, 100.0f);
    rig.render(tone(300.0, 24000));
    // The step counter moves on through steps that are switched off, while the mute window keeps
    // its start of -1, meaning none has been set yet.
    EXPECT_EQ(rig.engine->scheduler().getLastStep(), 15);
    EXPECT_EQ(rig.engine->scheduler().stutterMute.latest().start, -1); // steps 12..15 are not in the pattern
    rig.render(tone(300.0, 480));
    EXPECT_EQ(rig.engine->scheduler().getLastStep(), 16);
    EXPECT_EQ(rig.engine->scheduler().stutterMute.latest().start, 24000);
    // The window is one sixteenth long: 48000 * 60 / 120 / 4 = 6000 samples.
    EXPECT_EQ(rig.engine->scheduler().stutterMute.latest().end, 24000 + 6000);
}

// A count-in: from a fresh start before beat 0 the first chunk's step fires, the steps run on to beat 0, and
// a jump back that stays before beat 0 fires again from there.
TEST(CubeFxSteps, StepsBeforeBeatZeroFireFromAFreshStartAndAfterAJumpBack)
{
    CubeFxRig rig(rate, 480);
    rig.ppqAtStart = -1.0; // sixteenths -4 .. -1, a sixteenth being 6000 samples
    auto config = stutterEverywhere();
    // Negative steps wrap into the pattern from above: -4 + 16 = 12.
    for (int i = 0; i < 16; ++i)
        config.stutterSteps[i] = i == 12 ? 1 : 0; // slot 12 is step -4
    rig.configure(config, 100.0f);
    rig.render(tone(300.0, 480));
    EXPECT_EQ(rig.engine->scheduler().getLastStep(), -4);
    EXPECT_EQ(rig.engine->scheduler().stutterMute.latest().start, 0);

    rig.ppqAtStart -= 0.75; // now at sixteenth -6.84: step -6 comes 5040 samples later
    rig.render(tone(300.0, 6000));
    // One sixteenth of audio crosses just one step, so -5 has not been reached yet.
    EXPECT_EQ(rig.engine->scheduler().getLastStep(), -6);
    rig.render(tone(300.0, 6 * 6000));
    // Six more sixteenths cross steps -5 to 0 and end before step 1, so counting passes through
    // zero without a break.
    EXPECT_EQ(rig.engine->scheduler().getLastStep(), 0);
}

struct JumpCase
{
    double jumpBeats; // backwards
    bool refires;
};

class CubeFxTransportJump : public ::testing::TestWithParam<JumpCase>
{
};

TEST_P(CubeFxTransportJump, StepsFireAgainAfterAJumpBackOfMoreThanASixteenth)
{
    const auto c = GetParam();
    CubeFxRig rig(rate, 480);
    rig.configure(stutterEverywhere(), 100.0f);
    rig.render(tone(300.0, 48000)); // two beats: steps 0..7
    const auto before = rig.engine->scheduler().getLastStep();
    ASSERT_EQ(before, 7);

    // Only the beat position jumps; the rig's sample count runs on. That lets the new mute window
    // be compared with the sample at which the jump happened.
    rig.ppqAtStart -= c.jumpBeats;
    const auto jumpAt = rig.rendered;
    rig.render(tone(300.0, 480));
    const auto& mute = rig.engine->scheduler().stutterMute.latest();
    // The position stood at beat 2. Going back 2 or 1 beats lands on step 0 or 4, which fires at
    // once. Going back 0.1 lands at sixteenth 7.6, still inside step 7, which has already played
    // and must not fire twice.
    if (c.refires)
    {
        EXPECT_LT(rig.engine->scheduler().getLastStep(), before);
        EXPECT_GE(mute.start, jumpAt);
    }
    else
    {
        EXPECT_EQ(rig.engine->scheduler().getLastStep(), before);
        EXPECT_LT(mute.start, jumpAt);
    }
}

INSTANTIATE_TEST_SUITE_P(Jumps, CubeFxTransportJump,
                         ::testing::Values(JumpCase{2.0, true}, JumpCase{1.0, true}, JumpCase{0.1, false}));

TEST(CubeFxSteps, TemposBelowTwentyCountAsTwenty)
{
    auto renderAt = [](double bpm)
    {
        CubeFxRig rig(rate);
        // Without a host position the grid depends on the tempo alone. At 20 bpm a sixteenth is
        // 36000 samples, so the three seconds hold four steps; at an unclamped 5 bpm they would
        // hold one.
        rig.ppqValid = false;
        rig.bpm = bpm;
        rig.configure(stutterEverywhere(), 100.0f);
        juce::AudioBuffer<float> input(2, 3 * 48000);
        test::fillNoise(input, 0.3f, 8);
        return rig.render(input);
    };
    const auto slow = renderAt(5.0), twenty = renderAt(20.0), forty = renderAt(40.0);
    auto same = [](const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(0, i) != b.getSample(0, i))
                return false;
        return true;
    };
    EXPECT_TRUE(same(slow, twenty));
    // Guards the check above: if tempo had no effect at all, the first comparison would pass for
    // the wrong reason.
    EXPECT_FALSE(same(twenty, forty));
}

TEST(CubeFxSteps, WithoutAPositionTheGridCountsFromTheFirstSample)
{
    CubeFxRig rig(rate, 512);
    rig.ppqValid = false;
    rig.ppqAtStart = 0.37; // ignored without a position
    rig.configure(stutterEverywhere(), 100.0f);
    std::set<juce::int64> starts;
    for (int i = 0; i < 100; ++i)
    {
        rig.render(tone(300.0, 512));
        starts.insert(rig.engine->scheduler().stutterMute.latest().start);
    }
    // 51200 samples contain the steps at 0, 6000 and so on up to 48000, nine in all. 512 does not
    // divide 6000, so most of them fall inside a chunk.
    EXPECT_GT(starts.size(), 6u);
    // A start of -1 would fail here as well, so the first chunk has to fire the step at sample 0.
    for (const auto s : starts)
        EXPECT_EQ(s % 6000, 0) << s;
}

TEST(CubeFxSteps, ASixteenthShorterThanASampleCountsAsOneSample)
{
    for (const bool position : {false, true})
    {
        CubeFxRig rig(rate, 256);
        rig.ppqValid = position;
        // A sixteenth would be 48000 * 60 / 1e7 / 4 = 0.072 samples long. Without a lower limit
        // many steps would fall on the same sample.
        rig.bpm = 1e7;
        rig.configure(stutterEverywhere(), 100.0f);
        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE(test::allFinite(rig.render(tone(300.0, 256))));
            // A step on every sample, the last one on the chunk's last sample.
            const auto& mute = rig.engine->scheduler().stutterMute.latest();
            // The end of a window is exclusive, so a step on the last rendered sample ends exactly
            // at the rendered count.
            EXPECT_EQ(mute.start, rig.rendered - 1) << position;
            EXPECT_EQ(mute.end, rig.rendered) << position;
        }
        // One step per sample asks for far more voices than there are slots, so starts beyond the
        // limit have to be dropped.
        EXPECT_LE(rig.engine->activeVoices(), SliceVoicePool::numVoices);
    }
}

// ---- WARP and REVERSE events ---------------------------------------------------------------------------

struct Event
{
    juce::int64 start, end;
};

// A sixteenth of exactly 1024 samples, so step times carry no rounding.
constexpr double eventBpm = 703.125;
constexpr int sixteenth = 1024;

// Renders bars of noise and collects the events from the duck window.
std::vector<Event> collectEvents(CubeFxRig& rig, int bars)
{
    std::vector<Event> events;
    juce::AudioBuffer<float> chunk(2, 512);
    // A bar is 16 * 1024 samples, or 32 chunks of 512. Steps lie 1024 apart, so at most one event
    // can start in a chunk and looking once after each chunk misses none.
    for (int i = 0; i < bars * 32; ++i)
    {
        test::fillNoise(chunk, 0.3f, i);
        rig.render(chunk);
        const auto& w = rig.engine->scheduler().duck.latest();
        // The window stays the latest one for many chunks, so an event counts as new only when its
        // start has changed. A negative start means there has been none.
        if (w.start >= 0 && (events.empty() || events.back().start != w.start))
            events.push_back({w.start, w.end});
    }
    return events;
}

struct LengthCase
{
    const char* name;
    int effect;
    int shift;
    // The lengths that the variant draw may choose for this effect and shift, in sixteenths.
    std::vector<int> sixteenths;
};

class CubeFxEventLengths : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(CubeFxEventLengths, EventsStartOnTheirStepsLastTheTableLengthsAndNeverOverlap)
{
    const auto& c = GetParam();
    CubeFxRig rig(rate, 512);
    rig.bpm = eventBpm;
    auto config = withEffects({{c.effect, 100}});
    for (auto& step : config.warpSteps)
        step = 0;
    // The two steps are four sixteenths apart. An event of eight from slot 8 covers slot 12, so
    // that step has to be skipped for events not to overlap.
    config.warpSteps[8] = 1;
    config.warpSteps[12] = 1;
    config.warpLengthShift = c.shift;
    rig.configure(config, 100.0f);

    const auto events = collectEvents(rig, 24);
    ASSERT_GE(events.size(), 10u);
    std::set<int> seen;
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        // The song starts at beat 0, so the sample time divided by the sixteenth is the step
        // number, taken modulo 16 for the slot.
        const auto slot = (e.start / sixteenth) % 16;
        EXPECT_EQ(e.start % sixteenth, 0);
        EXPECT_TRUE(slot == 8 || slot == 12) << slot;
        const auto length = (int)((e.end - e.start) / sixteenth);
        EXPECT_EQ((e.end - e.start) % sixteenth, 0);
        EXPECT_NE(std::find(c.sixteenths.begin(), c.sixteenths.end(), length), c.sixteenths.end()) << length;
        seen.insert(length);
        if (i > 0)
        {
            EXPECT_GE(e.start, events[i - 1].end);
        }
    }
    // One constant length would pass the checks above; this one asks for the draw to vary.
    EXPECT_GE(seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Shifts, CubeFxEventLengths,
                         ::testing::Values(LengthCase{"Reverse0", fxReverse, 0, {2, 4}},
                                           LengthCase{"Reverse3", fxReverse, 3, {8, 4, 2}},
                                           LengthCase{"Warp0", fxWarp, 0, {4, 8}},
                                           LengthCase{"Warp1", fxWarp, 1, {8, 4, 2}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CubeFxEvents, NoEventUnderDryOnlyOrWithBothOffButStutterStillRuns)
{
    struct Case
    {
        CubeFxConfig config;
        bool dryOnly;
    };
    auto both = withEffects({{fxWarp, 100}, {fxReverse, 100}, {fxStutter, 100}});
    auto neither = withEffects({{fxStutter, 100}});
    for (auto* c : {&both, &neither})
        for (auto& step : c->warpSteps)
            step = 1;
    for (const auto& c : {Case{both, true}, Case{neither, false}})
    {
        CubeFxRig rig(rate, 512);
        rig.bpm = eventBpm;
        rig.configure(c.config, 100.0f);
        rig.controls.dryOnly = c.dryOnly;
        // No duck window may ever open, and the next event time below stays at 0, since no event
        // was there to move it.
        EXPECT_TRUE(collectEvents(rig, 8).empty());
        EXPECT_EQ(rig.engine->scheduler().getNextEventTime(), 0);
        EXPECT_GE(rig.engine->scheduler().stutterMute.latest().start, 0) << "STUTTER still fires";
    }
}

// The event at the second bar plays what came before it backwards: the latest sound first.
TEST(CubeFxEvents, ReversePlaysTheRecentPastBackwardsWhileTheLiveInputIsDucked)
{
    CubeFxRig rig(rate, 512);
    rig.bpm = eventBpm;
    auto config = withEffects({{fxReverse, 100}});
    for (auto& step : config.warpSteps)
        step = 0;
    config.warpSteps[0] = 1;
    rig.configure(config, 100.0f);

    // The event begins at T, after two bars. Before it lie two sixteenths of 4 kHz and then two of
    // 8 kHz, and the live 1 kHz tone starts with it, so each source is known by its pitch.
    const int x = sixteenth, bar = 16 * x, T = 2 * bar;
    juce::AudioBuffer<float> input(2, T + bar);
    input.clear();
    const auto early = tone(4000.0, 2 * x), late = tone(8000.0, 2 * x), live = tone(1000.0, bar);
    for (int ch = 0; ch < 2; ++ch)
    {
        input.copyFrom(ch, T - 4 * x, early, ch, 0, 2 * x);
        input.copyFrom(ch, T - 2 * x, late, ch, 0, 2 * x);
        input.copyFrom(ch, T, live, ch, 0, bar);
    }
    const auto out = rig.render(input);
    const auto& event = rig.engine->scheduler().duck.latest();
    ASSERT_EQ(event.start, T);
    const int length = (int)(event.end - event.start);

    auto level = [&](double hz, int from, int to)
    { return test::toneAmplitude(out, 0, hz, rate, from, to - from); };
    // Played backwards, the first two sixteenths come from the 8 kHz stretch just before T. The
    // 300 samples cut from both ends keep the fades and the change of tone out of the measurement.
    EXPECT_GT(level(8000.0, T + 300, T + 2 * x - 300), 0.02);
    EXPECT_LT(level(4000.0, T + 300, T + 2 * x - 300), 0.2 * level(8000.0, T + 300, T + 2 * x - 300));
    // The draw gives two or four sixteenths here, and only the longer event reaches back to the 4
    // kHz tone.
    if (length == 4 * x)
    {
        EXPECT_GT(level(4000.0, T + 2 * x + 300, T + 4 * x - 300), 0.02);
    }
    EXPECT_LT(level(1000.0, T + 600, T + length - 600), 0.01) << "live input ducked during the event";
    EXPECT_GT(level(1000.0, T + length + 600, T + bar), 0.3) << "and back after it";
}

// Half- and double-speed events move a steady tone an octave down or up while the live tone is ducked.
TEST(CubeFxEvents, SpeedEventsMoveTheToneByAnOctave)
{
    CubeFxRig rig(rate, 512);
    rig.bpm = eventBpm;
    auto config = withEffects({{fxWarp, 100}});
    for (auto& step : config.warpSteps)
        step = 0;
    config.warpSteps[0] = 1;
    config.warpLengthShift = 2; // half speed, or double speed when the variant draw moves it on
    rig.configure(config, 100.0f);

    const int length = 40 * 16 * sixteenth;
    juce::AudioBuffer<float> all = tone(2000.0, length, 0.4f);
    std::vector<Event> events;
    for (int offset = 0; offset < length; offset += 512)
    {
        // The view shares its memory with the long buffer, so the output replaces the input in
        // place and can be analysed in one piece afterwards.
        juce::AudioBuffer<float> view(all.getArrayOfWritePointers(), 2, offset, 512);
        rig.process(view);
        const auto& w = rig.engine->scheduler().duck.latest();
        if (w.start >= 0 && (events.empty() || events.back().start != w.start))
            events.push_back({w.start, w.end});
    }
    ASSERT_GE(events.size(), 6u);
    int down = 0, up = 0;
    for (const auto& e : events)
    {
        // Leaves out events in the first two bars, with little history behind them, and any that
        // run past the end of the rendered audio.
        if (e.start < 2 * 16 * sixteenth || e.end > length)
            continue;
        // Takes 600 samples off each end, so the fades and the crossover with the live tone do not
        // count.
        const int from = (int)e.start + 600, span = (int)(e.end - e.start) - 1200;
        const double half = test::toneAmplitude(all, 0, 1000.0, rate, from, span);
        const double same = test::toneAmplitude(all, 0, 2000.0, rate, from, span);
        const double twice = test::toneAmplitude(all, 0, 4000.0, rate, from, span);
        // Half speed turns 2 kHz into 1 kHz, double speed into 4 kHz. Whatever is left at 2 kHz is
        // live sound that was not ducked.
        EXPECT_GT(std::max(half, twice), 5.0 * same) << e.start;
        if (half > twice)
            ++down;
        else
            ++up;
    }
    EXPECT_GT(down, up) << "half speed is the usual variant for this shift";
}

} // namespace
} // namespace quorvane

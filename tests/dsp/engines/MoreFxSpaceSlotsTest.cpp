#include "support/Goertzel.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::MoreFxRig;

juce::AudioBuffer<float> noise(int length, float amplitude = 0.3f, juce::int64 seed = 9)
{
    juce::AudioBuffer<float> b(2, length);
    test::fillNoise(b, amplitude, seed);
    return b;
}

juce::AudioBuffer<float> silence(int length)
{
    juce::AudioBuffer<float> b(2, length);
    b.clear();
    return b;
}

// Noise with a hit every half second, so transients open GATE VERB.
juce::AudioBuffer<float> hits(int length, double rate)
{
    auto b = noise(length, 0.05f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            if (i % (int)(rate / 2) < (int)(0.005 * rate))
                b.setSample(ch, i, b.getSample(ch, i) * 16.0f);
    return b;
}

juce::AudioBuffer<float> wetPart(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    juce::AudioBuffer<float> wet(out);
    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
        wet.addFrom(ch, 0, in, ch, 0, in.getNumSamples(), -1.0f);
    return wet;
}

TEST(MoreFxGateVerb, SteadyInputLeavesTheGateClosed)
{
    MoreFxRig rig;
    juce::AudioBuffer<float> input(2, rig.samples(3.0));
    test::fillSine(input, 220.0, rig.sampleRate, 0.4f);
    auto out = input;
    // The followers listen from the start; the slot comes in once the tone is steady.
    rig.render(out, 0, rig.samples(1.0));
    rig.only(mfxGateVerb);
    rig.render(out, rig.samples(1.0), rig.samples(2.0));
    EXPECT_EQ(test::maxDifference(out, input, 0), 0.0f);
}

// The reverb behind the gate is the same whatever the gate length, so the gate is the ratio of the output to
// that of a gate held open throughout (a whole beat at 40 BPM). Returns the first millisecond after the hit
// at which the gate has fallen below one half.
int gateClosing(int length)
{
    const auto render = [](double bpm, int gateLength)
    {
        MoreFxRig rig;
        rig.bpm = bpm;
        rig.only(mfxGateVerb, 100, [&](MoreFxConfig& c) { c.gateLength = gateLength; });
        auto out = silence(rig.samples(2.0));
        const int hit = rig.samples(0.5);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = hit; i < hit + rig.samples(0.005); ++i)
                out.setSample(ch, i, (float)((i * 7919) % 17 - 8) * 0.1f);
        rig.render(out);
        return out;
    };
    const auto gated = render(120.0, length);
    const auto open = render(40.0, 2);
    const int hit = 24000, ms = 48;
    for (int t = 20; t < 1400; ++t)
        if (test::rms(gated, 0, hit + t * ms, ms) < 0.5f * test::rms(open, 0, hit + t * ms, ms))
            return t;
    return -1;
}

TEST(MoreFxGateVerb, AHitOpensTheGateForAQuarterHalfOrWholeBeat)
{
    // At 120 BPM a beat is 500 ms; the gate opens on the hit and stays open while the hit still counts as
    // a transient, then for the gate length.
    const int closing[3] = {gateClosing(0), gateClosing(1), gateClosing(2)};
    EXPECT_NEAR(closing[1] - closing[0], 125, 2);
    EXPECT_NEAR(closing[2] - closing[1], 250, 2);
    EXPECT_GE(closing[0], 125);
    EXPECT_LT(closing[0], 125 + 150);
}

TEST(MoreFxSwell, PlaysThePreviousSegmentsReverbBackwardsFadingInOverItsFirstFifteenPercent)
{
    MoreFxRig rig;
    rig.only(mfxSwell, 100, [](MoreFxConfig& c) { c.swellBeats = 1; });
    const int segment = rig.samplesPerBeat(); // half a second at 120 BPM

    // Steady noise makes a steady reverb: the playback is shaped by the fade-in alone.
    const auto steadyIn = noise(4 * segment);
    auto steady = steadyIn;
    rig.render(steady);
    const auto wet = wetPart(steady, steadyIn);
    const auto part = [&](int seg, double from, double to)
    { return test::rms(wet, 0, seg * segment + (int)(from * segment), (int)((to - from) * segment)); };
    for (int seg = 2; seg < 4; ++seg)
    {
        EXPECT_LT(part(seg, 0.0, 0.05), 0.4f * part(seg, 0.3, 0.5)) << seg;
        EXPECT_NEAR(part(seg, 0.3, 0.5) / part(seg, 0.6, 0.8), 1.0f, 0.3f) << seg;
    }

    // An impulse at a segment's start decays there and rises towards the end of the next segment.
    MoreFxRig impulseRig;
    impulseRig.only(mfxSwell, 100, [](MoreFxConfig& c) { c.swellBeats = 1; });
    auto out = silence(4 * segment);
    for (int ch = 0; ch < 2; ++ch)
        out.setSample(ch, 2 * segment, 1.0f);
    impulseRig.render(out);
    EXPECT_EQ(test::peak(out, 0, 0, 2 * segment), 0.0f);
    const float late = test::rms(out, 0, 3 * segment + (int)(0.85 * segment), (int)(0.1 * segment));
    const float early = test::rms(out, 0, 3 * segment + (int)(0.2 * segment), (int)(0.1 * segment));
    EXPECT_GT(late, 3.0f * early);
}

TEST(MoreFxSwell, ASegmentLongerThanSixAndAHalfSecondsCapturesOnlyItsBeginning)
{
    constexpr double rate = 8000.0;
    MoreFxRig rig(rate, 512);
    rig.only(mfxSwell, 100, [](MoreFxConfig& c) { c.swellBeats = 1; });
    const auto renderAt = [&](juce::AudioBuffer<float>& b, double ppq, bool advance)
    {
        for (int offset = 0; offset < b.getNumSamples(); offset += rig.block)
        {
            const int n = std::min(rig.block, b.getNumSamples() - offset);
            juce::AudioBuffer<float> view(b.getArrayOfWritePointers(), 2, offset, n);
            rig.engine.process(view, {120.0, true, advance ? ppq + offset / rate * 2.0 : ppq});
        }
    };
    // A normal segment fills the reverb, then a host holds its position for 7 s.
    auto first = noise((int)(0.5 * rate));
    renderAt(first, 0.0, true);
    auto held = noise((int)(7.0 * rate));
    renderAt(held, 1.5, false);
    auto after = silence((int)(7.0 * rate));
    renderAt(after, 2.5, false);

    const int captured = (int)(6.5 * rate) - 1;
    // Played backwards from the last captured sample; the first one is faded to nothing.
    EXPECT_NE(after.getSample(0, captured - 2), 0.0f);
    for (int i = captured - 1; i < after.getNumSamples(); ++i)
        ASSERT_EQ(after.getSample(0, i), 0.0f) << i;
}

class ShimmerPitch : public ::testing::TestWithParam<bool>
{
};

// The feedback path shifts up: an octave (or a fifth) above the input, whatever the block size.
TEST_P(ShimmerPitch, FeedbackRisesByTheIntervalAtAnyBlockSize)
{
    const bool fifth = GetParam();
    const double ratio = fifth ? 1.5 : 2.0;
    double up[2] = {}, down[2] = {};
    const int blocks[2] = {64, 512};
    for (int b = 0; b < 2; ++b)
    {
        MoreFxRig rig(48000.0, blocks[b]);
        rig.only(mfxShimmer, 100,
                 [&](MoreFxConfig& c)
                 {
                     c.shimmerFifth = fifth;
                     c.shimmerMix = 0.7f;
                 });
        juce::AudioBuffer<float> input(2, rig.samples(2.25));
        test::fillSine(input, 300.0, rig.sampleRate, 0.3f);
        auto out = input;
        rig.render(out);
        const auto wet = wetPart(out, input);
        const int start = rig.samples(1.5), length = rig.samples(0.75);
        const double hzUp = 300.0 * ratio, hzDown = 300.0 / ratio;
        up[b] = test::strongestTone(wet, 0, hzUp - 25.0, hzUp + 25.0, rig.sampleRate, start, length);
        down[b] = test::strongestTone(wet, 0, hzDown - 15.0, hzDown + 15.0, rig.sampleRate, start, length);
    }
    for (int b = 0; b < 2; ++b)
    {
        EXPECT_GT(up[b], 0.003) << blocks[b]; // a shifter running the wrong way leaves under 0.001 here
        EXPECT_LT(down[b], 0.1 * up[b]) << blocks[b];
    }
    EXPECT_NEAR(up[0] / up[1], 1.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P(OctaveAndFifth, ShimmerPitch, ::testing::Values(false, true));

TEST(MoreFxBlur, OutputLagsTheInputByOneFrame)
{
    MoreFxRig rig;
    rig.only(mfxBlur, 100,
             [](MoreFxConfig& c)
             {
                 c.blurSize = 0.2f;
                 c.blurFreezeBeats = 0;
             });
    auto out = silence(rig.samples(0.5));
    const int at = 10007;
    for (int ch = 0; ch < 2; ++ch)
        out.setSample(ch, at, 1.0f);
    rig.render(out);
    EXPECT_NEAR(out.getSample(0, at), 0.4f, 1.0e-6f); // the dry part, (1 - 0.6 lv)
    int loudest = at + 1;
    for (int i = at + 1; i < out.getNumSamples(); ++i)
        if (std::abs(out.getSample(0, i)) > std::abs(out.getSample(0, loudest)))
            loudest = i;
    EXPECT_EQ(loudest, at + 2048);
    EXPECT_LT(test::peak(out, 0, at + 1, 2000), 0.1f * std::abs(out.getSample(0, loudest)));
}

TEST(MoreFxBlur, FreezeHoldsTheSpectrumForThreeQuartersOfItsPeriod)
{
    struct Case
    {
        int freezeBeats;
        int amount;
        bool holds;
    };
    for (const auto& c : {Case{2, 100, true}, Case{0, 100, false}, Case{2, 15, false}})
    {
        MoreFxRig rig;
        rig.only(mfxBlur, c.amount,
                 [&](MoreFxConfig& cfg)
                 {
                     cfg.blurSize = 0.5f;
                     cfg.blurFreezeBeats = c.freezeBeats;
                 });
        // 2 beats are 1 s at 120 BPM: frozen from 2.0 s to 2.75 s; the input stops at 2.2 s.
        auto out = noise(rig.samples(3.2));
        for (int ch = 0; ch < 2; ++ch)
            out.clear(ch, rig.samples(2.2), out.getNumSamples() - rig.samples(2.2));
        rig.render(out);
        const float before = test::rms(out, 0, rig.samples(1.5), rig.samples(0.5));
        const float held = test::rms(out, 0, rig.samples(2.4), rig.samples(0.3));
        if (c.holds)
        {
            EXPECT_GT(held, 0.2f * before);
            EXPECT_LT(test::rms(out, 0, rig.samples(2.9), rig.samples(0.2)), 0.02f * before);
        }
        else
        {
            EXPECT_LT(held, 0.02f * before) << c.freezeBeats << " beats, amount " << c.amount;
        }
    }
}

// Direct tails: with silence in after the slot went off, the reverb still adds until its tail ends.
TEST(MoreFxTails, ShimmerAndChopsReverbsKeepAddingUntilTheirTailsEnd)
{
    struct Case
    {
        int slot;
        double tail;
    };
    for (const auto& c : {Case{mfxShimmer, 6.0}, Case{mfxChops, 4.0}})
    {
        MoreFxRig rig(24000.0, 480);
        rig.only(c.slot, 100,
                 [](MoreFxConfig& cfg)
                 {
                     cfg.chopsReverbSend = 1.0f;
                     cfg.chopsGrid = 1;
                     for (int i = 0; i < 16; ++i)
                         cfg.chopsOrder[i] = (uint8_t)i;
                 });
        auto loud = hits(rig.samples(3.0), rig.sampleRate);
        rig.render(loud);
        rig.allOff();
        auto out = silence(rig.samples(c.tail + 1.0));
        rig.render(out);
        EXPECT_GT(test::peak(out, 0, rig.samples(c.tail - 0.5), rig.samples(0.3)), 0.0f) << c.slot;
        EXPECT_EQ(test::peak(out, 0, rig.samples(c.tail + 0.1), rig.samples(0.9)), 0.0f) << c.slot;
    }
}

// A slot turned on again after its tail ran out sounds exactly like one that never played: its reverb and
// frames were cleared when the tail ended. Within the tail the old sound is still there.
TEST(MoreFxTails, SlotReturningAfterItsTailSoundsFreshAndWithinItsTailDoesNot)
{
    struct Case
    {
        int slot;
        double tail;
        double within;
    };
    const Case cases[] = {{mfxGateVerb, 2.5, 1.0},
                          {mfxSwell, 7.0, 1.0},
                          {mfxShimmer, 6.0, 1.0},
                          {mfxBlur, 1.0, 0.3},
                          {mfxChops, 4.0, 1.0}};
    for (const auto& c : cases)
    {
        for (const double gap : {c.within, c.tail + 0.3})
        {
            juce::AudioBuffer<float> probes[2];
            for (int played = 0; played < 2; ++played)
            {
                MoreFxRig rig(16000.0, 400);
                const auto settings = [](MoreFxConfig& cfg)
                {
                    cfg.chopsReverbSend = 1.0f;
                    cfg.blurFreezeBeats = 0;
                };
                if (played == 1)
                    rig.only(c.slot, 100, settings);
                auto first = hits(rig.samples(1.5), rig.sampleRate);
                rig.render(first);
                rig.allOff();
                rig.idle(gap);
                rig.only(c.slot, 100, settings);
                probes[played] = hits(rig.samples(1.0), rig.sampleRate);
                rig.render(probes[played]);
            }
            const float difference = test::maxDifference(probes[0], probes[1], 0);
            if (gap > c.tail)
                EXPECT_EQ(difference, 0.0f) << "slot " << c.slot << " back after " << gap << " s";
            else
                EXPECT_GT(difference, 1.0e-4f) << "slot " << c.slot << " back after " << gap << " s";
        }
    }
}

} // namespace
} // namespace quorvane

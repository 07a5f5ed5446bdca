/*
 * Checks the beat-locked effect slots against gains and positions worked out by hand. A slot test
 * sets up a fresh rig for each setting, switches on one slot at amount 100, renders a buffer in
 * place and reads it at known musical positions, often counted in sixteenths of a 120 BPM bar.
 * Steady input turns the output into the gain itself, a ramp tells which input sample was played,
 * and noise or a sine shows whether anything changed. The clock and the history ring are tested
 * directly, without a rig.
 */
#include "engines/morefx/BeatClock.h"
#include "engines/morefx/HistoryRing.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::MoreFxRig;
constexpr double pi = juce::MathConstants<double>::pi;

juce::AudioBuffer<float> constant(int length, float value)
{
    juce::AudioBuffer<float> b(2, length);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(b.getWritePointer(ch), value, length);
    return b;
}

juce::AudioBuffer<float> noise(int length, float amplitude = 0.3f)
{
    juce::AudioBuffer<float> b(2, length);
    test::fillNoise(b, amplitude, 5);
    return b;
}

TEST(MoreFxClock, SixteenthIsAnEighthOfTheRateAt120AndTheHistoryHoldsTwoToTheTwenty)
{
    const morefx::BeatClock clock(44100.0, 120.0, 0.0);
    EXPECT_DOUBLE_EQ(clock.sixteenth, 44100.0 / 8.0);
    // At 120 BPM a sixteenth is 5512.5 samples, so steps need not start on a whole sample. Step 3
    // begins at 16537.5: sample 3 * 5513 = 16539 is just inside it, while 3 * 5512 = 16536 would
    // still be in step 2.
    const auto beat = clock.at(3 * 5513);
    EXPECT_EQ(beat.step, 3);
    EXPECT_EQ(beat.bar, 0);
    // At 5 BPM a beat would last 12 s. The expected 3 s is a beat at 20 BPM, so the clock has to
    // hold slower tempos at that floor.
    EXPECT_EQ(morefx::BeatClock(44100.0, 5.0, 0.0).samplesPerBeat, 44100.0 * 3.0);
    // Positions before zero round down: half a beat early is bar -1, where truncation towards zero
    // would give bar 0.
    EXPECT_EQ(morefx::BeatClock(44100.0, 120.0, -0.5).at(0).bar, -1);

    morefx::HistoryRing ring;
    ring.prepare(44100.0);
    EXPECT_EQ(ring.size(), 1 << 20);
}

TEST(MoreFxPan, GainsAtAGivenBeatPhase)
{
    const double lv = 1.0;
    // Equal-power pan law: m = 1 gives 1.9 * pi / 4 = 0.475 pi, nearly hard right, and m = 0 gives
    // pi / 4, where the factor 1.41421 brings both sides back to unity.
    const auto pan = [&](double m) { return (0.9 * lv * m + 1.0) * pi / 4.0; };
    // The tremolo only turns down: m = -1 leaves the gain at 1, m = 1 lowers it to 0.15.
    const auto tremolo = [&](double m) { return 1.0 - (0.5 * m + 0.5) * 0.85 * lv; };
    // The square is a sine driven into tanh. Its case reads the rate 2 cycle, half a beat long, at
    // 1/24 beat: a twelfth of a cycle, where the sine is 0.5 and the result tanh(3) = 0.995.
    const double square = std::tanh(6.0 * 0.5);
    struct Case
    {
        int rate, shape;
        bool square;
        double phaseBeats;
        double left, right;
    };
    const Case cases[] = {
        {1, 0, false, 0.25, std::cos(0.475 * pi) * 1.41421, std::sin(0.475 * pi) * 1.41421},
        {1, 0, false, 0.75, std::cos(pan(-1.0)) * 1.41421, std::sin(pan(-1.0)) * 1.41421},
        {1, 0, false, 0.0, std::cos(pi / 4.0) * 1.41421, std::sin(pi / 4.0) * 1.41421},
        {0, 0, false, 0.5, std::cos(0.475 * pi) * 1.41421, std::sin(0.475 * pi) * 1.41421},
        {3, 0, false, 0.0625, std::cos(0.475 * pi) * 1.41421, std::sin(0.475 * pi) * 1.41421},
        {1, 1, false, 0.25, tremolo(1.0), tremolo(1.0)},
        {1, 1, false, 0.75, tremolo(-1.0), tremolo(-1.0)},
        {1, 2, false, 0.25, std::cos(0.475 * pi) * 1.41421 * tremolo(1.0),
         std::sin(0.475 * pi) * 1.41421 * tremolo(1.0)},
        {2, 0, true, 1.0 / 24.0, std::cos(pan(square)) * 1.41421, std::sin(pan(square)) * 1.41421},
    };
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.only(mfxPan, 100,
                 [&](MoreFxConfig& cfg)
                 {
                     cfg.panRate = c.rate;
                     cfg.panShape = c.shape;
                     cfg.panSquareWave = c.square;
                 });
        rig.idle(0.1);
        // Eight beats are a whole number of cycles at each rate, even the two-beat cycle of rate
        // 0, so only phaseBeats decides the phase. The modulation moves on within the block, so
        // only its first sample is compared.
        rig.ppq = 8.0 + c.phaseBeats;
        auto out = constant(64, 0.5f);
        rig.render(out);
        EXPECT_NEAR(out.getSample(0, 0), 0.5 * c.left, 1.0e-6)
            << c.rate << "/" << c.shape << "/" << c.phaseBeats;
        EXPECT_NEAR(out.getSample(1, 0), 0.5 * c.right, 1.0e-6)
            << c.rate << "/" << c.shape << "/" << c.phaseBeats;
    }
}

TEST(MoreFxTime, OddBarsOnlyLeavesEvenBarsUntouched)
{
    // The run with the option off proves that the fill changes each bar, so the exact equality in
    // the other run comes from the option and not from a fill that does nothing. Bars count from
    // 0, so bars 1 and 3 are the odd ones.
    for (bool oddOnly : {true, false})
    {
        MoreFxRig rig(24000.0, 500);
        rig.only(mfxTime, 100,
                 [&](MoreFxConfig& c)
                 {
                     std::fill(std::begin(c.timeFills), std::end(c.timeFills), (uint8_t)6);
                     c.timeOddBarsOnly = oddOnly;
                 });
        const int bar = rig.samples(2.0);
        const auto input = noise(4 * bar);
        auto out = input;
        rig.render(out);
        for (int b = 0; b < 4; ++b)
        {
            const float diff = test::differenceRms(out, input, 0, b * bar, bar);
            if (oddOnly && b % 2 == 0)
            {
                EXPECT_EQ(diff, 0.0f) << "bar " << b;
            }
            else
            {
                EXPECT_GT(diff, 0.1f) << "bar " << b << (oddOnly ? " odd only" : " every bar");
            }
        }
    }
}

TEST(MoreFxTime, TapeStopFillSlowsToAStopOverItsRunAndFadesAsTheSquareRoot)
{
    const auto stopRig = [](MoreFxRig& rig)
    {
        rig.only(mfxTime, 100,
                 [](MoreFxConfig& c)
                 {
                     for (int i = 12; i < 16; ++i)
                         c.timeFills[i] = 5;
                 });
    };
    MoreFxRig dcRig;
    stopRig(dcRig);
    const int s = dcRig.samples(0.125); // a sixteenth at 120 BPM
    // The four fills on steps 12 to 15 must act as one stop of length 4 * s, not as four short
    // ones. It is measured in the second bar, hence the 16 * s.
    const int runStart = 16 * s + 12 * s, run = 4 * s;
    auto dc = constant(runStart + run, 0.5f);
    dcRig.render(dc);
    // The input is a steady 0.5, so the output shows the fade: at f = 0.75 it is 0.5 * sqrt(0.25)
    // = 0.25.
    for (double f : {0.25, 0.5, 0.75, 0.9})
        EXPECT_NEAR(dc.getSample(0, runStart + (int)(f * run)), 0.5 * std::sqrt(1.0 - f), 1.0e-4) << f;

    // On a ramp the played position shows the speed: position = t - t^2 / 2T behind the run's start.
    MoreFxRig rampRig;
    stopRig(rampRig);
    juce::AudioBuffer<float> ramp(2, runStart + run);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < ramp.getNumSamples(); ++i)
            ramp.setSample(ch, i, (float)i * 1.0e-6f);
    rampRig.render(ramp);
    for (double f : {0.25, 0.5, 0.9})
    {
        const double t = f * run;
        // Undo the fade and the ramp's slope to get the input sample that was played, counted from
        // the start of the run. Halfway through a run of 24000 samples, t = 12000 and the position
        // is 12000 - 3000 = 9000.
        const double played = ramp.getSample(0, runStart + (int)t) / std::sqrt(1.0 - f) / 1.0e-6 - runStart;
        EXPECT_NEAR(played, t - t * t / (2.0 * run), 2.0) << f;
    }
}

TEST(MoreFxChops, PlaysTheInputUntilABarHasBeenRecordedThenTheSlices)
{
    MoreFxRig rig;
    rig.only(mfxChops, 100,
             [](MoreFxConfig& c)
             {
                 c.chopsLofi = 0.0f;
                 c.chopsReverbSend = 0.0f;
                 c.chopsGrid = 2;
             });
    const int bar = rig.samples(2.0);
    juce::AudioBuffer<float> input(2, 2 * bar);
    // 210 Hz makes 26.25 cycles per sixteenth, so a slice moved by one sixteenth is a quarter
    // cycle out. With whole cycles a moved slice would match the input and the second check could
    // not see it.
    test::fillSine(input, 210.0, rig.sampleRate, 0.3f); // not a whole number of cycles per sixteenth
    auto out = input;
    rig.render(out);
    EXPECT_LT(test::maxDifference(out, input, 0, 0, bar), 0.01f);
    EXPECT_GT(test::differenceRms(out, input, 0, bar, bar), 0.05f);
}

TEST(MoreFxChops, SilentStepIsSilentAndSlicesFadeFourMillisecondsAtTheirEdges)
{
    MoreFxRig silentRig;
    silentRig.only(mfxChops, 100,
                   [](MoreFxConfig& c)
                   {
                       c.chopsLofi = 0.0f;
                       c.chopsReverbSend = 0.0f;
                       c.chopsGrid = 4;
                       for (int i = 4; i < 8; ++i)
                           c.chopsOrder[i] = 255;
                   });
    const int s = silentRig.samples(0.125);
    auto sine = noise(24 * s);
    silentRig.render(sine);
    // Steps 4 to 7 are silent. The window covers steps 5 and 6 and so keeps a sixteenth away from
    // the fades at either edge.
    EXPECT_LT(test::rms(sine, 0, 16 * s + 5 * s, 2 * s), 1.0e-6f);
    EXPECT_GT(test::rms(sine, 0, 16 * s + s, 2 * s), 0.05f);

    MoreFxRig fadeRig;
    fadeRig.only(mfxChops, 100,
                 [](MoreFxConfig& c)
                 {
                     c.chopsLofi = 0.0f;
                     c.chopsReverbSend = 0.0f;
                     c.chopsGrid = 1;
                     for (int i = 0; i < 16; ++i)
                         c.chopsOrder[i] = (uint8_t)i;
                 });
    auto dc = constant(24 * s, 0.5f);
    fadeRig.render(dc);
    // With grid 1 and the order 0 to 15 the slices stay in place, so on steady input only their
    // edge fades show. Step 3 of the second bar is measured, once a bar has been recorded.
    const int slice = 16 * s + 3 * s;
    const int ms = fadeRig.samples(0.001);
    for (int k = 1; k <= 3; ++k)
    {
        // A linear 4 ms fade of 0.5 rises by 0.125 per millisecond, so 3 ms in it stands at 0.375.
        EXPECT_NEAR(dc.getSample(0, slice + k * ms), 0.125 * k, 0.01) << k << " ms in";
        EXPECT_NEAR(dc.getSample(0, slice + s - k * ms), 0.125 * k, 0.01) << k << " ms before the end";
    }
    EXPECT_NEAR(dc.getSample(0, slice + s / 2), 0.5, 0.005);
}

TEST(MoreFxPump, RateThreeDucksEveryHalfBeatAQuarterBeatLater)
{
    juce::AudioBuffer<float> outs[2];
    const int rates[2] = {2, 3};
    for (int r = 0; r < 2; ++r)
    {
        MoreFxRig rig;
        rig.only(mfxPump, 100, [&](MoreFxConfig& c) { c.pumpRate = rates[r]; });
        outs[r] = constant(rig.samples(3.0), 0.5f);
        rig.render(outs[r]);
    }
    // The duck starts with a jump, so the two may place it one sample apart: a step of the 4 ms glide.
    const int quarterBeat = 6000, start = 48000, length = 48000;
    // The sample counts above hold for 48 kHz and 120 BPM, where a beat is 24000 samples. The
    // furthest read, i + 2 * quarterBeat, stays below 108000 in a buffer of 144000.
    float shifted = 0.0f, period = 0.0f, unshifted = 0.0f;
    for (int i = start; i < start + length; ++i)
    {
        const float two = outs[0].getSample(0, i);
        shifted = std::max(shifted, std::abs(outs[1].getSample(0, i + quarterBeat) - two));
        period =
            std::max(period, std::abs(outs[1].getSample(0, i + 2 * quarterBeat) - outs[1].getSample(0, i)));
        unshifted = std::max(unshifted, std::abs(outs[1].getSample(0, i) - two));
    }
    EXPECT_LT(shifted, 0.012f);
    EXPECT_LT(period, 0.012f);
    // Two flat outputs would pass both checks above. This one and the minimum below require a real
    // duck, from 0.5 to under 0.1, that differs between the two rates.
    EXPECT_GT(unshifted, 0.3f);
    EXPECT_LT(juce::FloatVectorOperations::findMinimum(outs[0].getReadPointer(0, start), length), 0.1f);
}

TEST(MoreFxChop, FullStepLevelsLeaveTheSignalUnchangedInGateModes)
{
    struct Case
    {
        int mode;
        bool unchanged;
    };
    for (const auto& c : {Case{0, true}, Case{3, true}, Case{1, false}, Case{2, false}})
    {
        MoreFxRig rig;
        rig.only(mfxChop, 100,
                 [&](MoreFxConfig& cfg)
                 {
                     std::fill(std::begin(cfg.chopLevels), std::end(cfg.chopLevels), (uint8_t)100);
                     cfg.chopMode = c.mode;
                 });
        const auto input = noise(rig.samples(1.0));
        auto out = input;
        rig.render(out);
        // Modes 0 and 3 must pass the noise through bit for bit at level 100, while modes 1 and 2
        // alter it even then.
        if (c.unchanged)
            EXPECT_EQ(test::maxDifference(out, input, 0), 0.0f) << c.mode;
        else
            EXPECT_GT(test::maxDifference(out, input, 0), 1.0e-3f) << c.mode;
    }
}

TEST(MoreFxChop, StepLevelsGateTheSixteenths)
{
    MoreFxRig rig;
    rig.only(mfxChop, 100,
             [](MoreFxConfig& c)
             {
                 for (int i = 0; i < 16; ++i)
                     c.chopLevels[i] = (uint8_t)(i % 2 == 0 ? 100 : 20);
                 c.chopSmooth = 0.0f;
             });
    const int s = rig.samples(0.125);
    auto out = constant(16 * s, 0.5f);
    rig.render(out);
    // Reading mid-step with smoothing at 0 keeps clear of the step edges. Step 2 has level 100 and
    // keeps 0.5; step 3 has level 20 and gives 0.5 * 0.2 = 0.1.
    EXPECT_NEAR(out.getSample(0, 2 * s + s / 2), 0.5f, 1.0e-4f);
    EXPECT_NEAR(out.getSample(0, 3 * s + s / 2), 0.1f, 1.0e-4f);
}

} // namespace
} // namespace quorvane

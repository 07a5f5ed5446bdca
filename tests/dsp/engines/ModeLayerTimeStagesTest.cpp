/*
 * Sends impulses, sines and silence through one stage of the mode-layer engine at a time (delay,
 * tape, reel, tape stop, pitch) and checks the timing, pitch or exact samples that come out. A
 * test builds a ModeLayerRig, sets the configuration and controls, lets render() overwrite a
 * buffer in place and then measures it. The rig carries its beat position from one render() call
 * to the next, while a new rig starts at beat zero. At the rig's defaults a beat is 24000 samples
 * and a bar of four beats 96000, from which the reel and tape stop positions follow.
 */
#include "ModeLayerRig.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::configWith;
using test::firstAboveFrom;
using test::firstDifference;
using test::ModeLayerRig;
using test::seconds;

juce::AudioBuffer<float> sine(double hz, int length, float amplitude = 0.5f, double rate = 48000.0)
{
    juce::AudioBuffer<float> audio(2, length);
    test::fillSine(audio, hz, rate, amplitude);
    return audio;
}

// ---- DELAY ----

struct EchoCase
{
    const char* name;
    double bpm;
    double beats;
    // Sets both colourOn and delayCentred below; the two sides then echo together instead of the
    // left at twice the right's delay.
    bool centred;
    int right; // samples from the impulse to the first echo on each side; -1 past the render
    int left;
};

// Carries just the parameter. The test body builds its own rig, so no engine state passes from one
// case to the next.
class ModeLayerEcho : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P(ModeLayerEcho, FirstEchoArrivesAfterTheTempoSyncedTime)
{
    const auto c = GetParam();
    ModeLayerRig rig(48000.0, 512, c.bpm);
    auto config = configWith({stageDelay});
    config.delayBeats = c.beats;
    config.colourOn = c.centred;
    config.delayCentred = c.centred ? 1 : 0;
    rig.engine->setConfig(config);

    const int at = 4096; // after the echo time has glided to its target
    // A left value of -1 loses to the right one here, so the buffer still reaches 1000 samples
    // past the last echo that is checked.
    const int longest = std::max(c.right, c.left);
    juce::AudioBuffer<float> audio(2, at + longest + 1000);
    test::fillImpulse(audio, at, 1.0f);
    rig.render(audio);

    // The first repeat already carries the feedback gain, which for the longest times is tiny: any sample
    // that is not exactly zero counts.
    EXPECT_EQ(firstAboveFrom(audio, 1, at + 1, 0.0f), at + c.right) << c.name;
    if (c.left > 0)
    {
        EXPECT_EQ(firstAboveFrom(audio, 0, at + 1, 0.0f), at + c.left) << c.name;
    }
}

// The right delay is beats x 60 / BPM x 48000: 0.75 beats at 120 BPM is 0.375 s or 18000 samples,
// and the uncentred left side follows at 36000. One beat at 90 BPM is 32000. Four beats at 20 BPM
// would be 12 s or 576000 samples, which the engine holds at 524280.
INSTANTIATE_TEST_SUITE_P(Times, ModeLayerEcho,
                         ::testing::Values(EchoCase{"ping-pong at 120 BPM", 120.0, 0.75, false, 18000, 36000},
                                           EchoCase{"centred at 120 BPM", 120.0, 0.75, true, 18000, 18000},
                                           EchoCase{"quarter at 90 BPM", 90.0, 1.0, false, 32000, 64000},
                                           EchoCase{"capped at 20 BPM", 20.0, 4.0, false, 524280, -1},
                                           EchoCase{"below 20 BPM counts as 20", 10.0, 4.0, false, 524280,
                                                    -1}));

TEST(ModeLayerDelay, LinesRunAtIntensityZeroButReturnNothing)
{
    // The second run raises the intensity between impulse and echo. An echo can then sound only if
    // the lines were recording while their return was silent.
    for (const bool raiseIntensity : {false, true})
    {
        ModeLayerRig rig;
        rig.engine->setControls(0.0f, 1.0f, false);
        rig.engine->setConfig(configWith({stageDelay}));
        juce::AudioBuffer<float> audio(2, seconds(0.5));
        const int at = 4096;
        test::fillImpulse(audio, at, 1.0f);
        // Ends at sample 12288, well before the echo due at 4096 + 18000 = 22096. That is 24 whole
        // blocks of 512, so splitting the render moves no chunk boundary.
        rig.render(audio, 0, at + 8192);
        if (raiseIntensity) // the impulse entered the lines while the return was silent
            rig.engine->setControls(100.0f, 1.0f, false);
        rig.render(audio, at + 8192, audio.getNumSamples() - at - 8192);

        // Starts one sample late to step over the dry impulse. With a threshold of zero, -1 means
        // that the rest of the buffer is exactly silent.
        const int echo = firstAboveFrom(audio, 1, at + 1, 0.0f);
        EXPECT_EQ(echo, raiseIntensity ? at + 18000 : -1);
    }
}

// The impulse at 4096 samples, about 0.09 s, is the whole input, so the quiet starts there. Echoes
// must still be present between 5.5 and 6.0 s but be exactly zero from 6.6 s on, not merely small.
TEST(ModeLayerDelay, FeedbackFadesOutAfterFourSecondsOfQuiet)
{
    ModeLayerRig rig;
    auto config = configWith({stageDelay});
    config.delayFeedback = 1.0f; // only the 4.5 s decay limits the feedback
    rig.engine->setConfig(config);
    juce::AudioBuffer<float> audio(2, seconds(7.5));
    test::fillImpulse(audio, 4096, 1.0f);
    rig.render(audio);

    EXPECT_GT(test::peak(audio, 1, seconds(5.5), seconds(0.5)), 0.0f) << "still echoing while it fades";
    EXPECT_EQ(test::peak(audio, 0, seconds(6.6)), 0.0f);
    EXPECT_EQ(test::peak(audio, 1, seconds(6.6)), 0.0f);
}

// ---- TAPE ----

TEST(ModeLayerTape, SilenceStaysSilentEvenWithFullHiss)
{
    ModeLayerRig rig;
    // Full hiss needs no setControls() call here: the rig's constructor already passes 1 as the
    // second argument, the one the next test varies as hiss.
    rig.engine->setConfig(configWith({stageTape}));
    juce::AudioBuffer<float> audio(2, seconds(0.5));
    // A new juce::AudioBuffer has undefined contents, so the silence must be written before
    // rendering.
    audio.clear();
    rig.render(audio);
    EXPECT_EQ(test::peak(audio, 0), 0.0f);
    EXPECT_EQ(test::peak(audio, 1), 0.0f);
}

// A quiet low sine has nothing above 5 kHz of its own, so what is there is hiss.
TEST(ModeLayerTape, HissFollowsTheHissControl)
{
    auto hissAbove5k = [](float hiss)
    {
        ModeLayerRig rig;
        rig.engine->setConfig(configWith({stageTape}));
        rig.engine->setControls(100.0f, hiss, false);
        auto audio = sine(200.0, seconds(1.0), 0.05f);
        rig.render(audio);
        // Two second-order high-passes in series weaken the 200 Hz sine by roughly (200 / 5000)^4,
        // about 2.6e-6. Its amplitude of 0.05 drops to around 1e-7, far below the 1e-5 limit.
        juce::dsp::IIR::Filter<float> first, second;
        first.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass(48000.0, 5000.0f);
        second.coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass(48000.0, 5000.0f);
        double sum = 0.0;
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float y = second.processSample(first.processSample(audio.getSample(0, i)));
            // The filters run from sample 0, but the first half second stays out of the sum so
            // that start-up transients do not count as hiss. The 24000 samples left match the
            // divisor below.
            if (i >= seconds(0.5))
                sum += (double)y * y;
        }
        return std::sqrt(sum / seconds(0.5));
    };
    EXPECT_LT(hissAbove5k(0.0f), 1.0e-5);
    EXPECT_GT(hissAbove5k(1.0f), 3.0e-4);
}

// Without conditioning a deep modulation would swing the delay below zero; the read never passes the
// write, so the output stays as smooth as the input.
TEST(ModeLayerTape, DeepModulationNeverClicks)
{
    ModeLayerRig rig;
    auto config = configWith({stageTape});
    config.tapeAmount = 1.0f;
    config.colourOn = true;
    config.colourDrive = 2.6f;
    rig.engine->setConfig(config);
    // Hiss is off because its noise would add to the sample-to-sample steps measured below.
    rig.engine->setControls(100.0f, 0.0f, false);
    auto audio = sine(220.0, seconds(3.0), 0.3f);
    rig.render(audio);

    // A 220 Hz sine of amplitude 0.3 moves by at most 0.3 x 2 pi x 220 / 48000, about 0.0086, per
    // sample. The 0.08 limit leaves room for drive and pitch wobble, yet catches a jump of about a
    // quarter of the input's amplitude.
    float largestStep = 0.0f;
    for (int i = seconds(0.5); i < audio.getNumSamples(); ++i)
        largestStep = std::max(largestStep, std::abs(audio.getSample(0, i) - audio.getSample(0, i - 1)));
    EXPECT_LT(largestStep, 0.08f);
}

// With conditioning the depth follows a drive of at most 1.2.
TEST(ModeLayerTape, ConditioningLimitsTheModulationDepth)
{
    // Each call uses a new rig with the hiss at 0, so two renders with the same effective depth
    // can be compared bit for bit.
    auto renderTape = [](float drive, bool conditioning)
    {
        ModeLayerRig rig;
        auto config = configWith({stageTape});
        config.colourOn = true;
        config.colourDrive = drive;
        rig.engine->setConfig(config);
        rig.engine->setControls(100.0f, 0.0f, conditioning);
        auto audio = sine(440.0, seconds(0.5));
        rig.render(audio);
        return audio;
    };
    EXPECT_EQ(firstDifference(renderTape(2.6f, true), renderTape(1.2f, true)), -1);
    // Gives the equality above its meaning: without conditioning the same two drives must differ.
    // The line after it uses a drive below 1.2, where conditioning must still change the output.
    EXPECT_NE(firstDifference(renderTape(2.6f, false), renderTape(1.2f, false)), -1);
    EXPECT_NE(firstDifference(renderTape(1.0f, false), renderTape(1.0f, true)), -1) << "shallower flutter";
}

// ---- REEL ----

// Each bar replays its own first half at half speed: a sample X into the bar sounds at about 2X.
TEST(ModeLayerReel, BarReplaysItsFirstHalfAtHalfSpeed)
{
    const int bar = 96000; // 120 BPM at 48 kHz
    // An early, a middle and a late point in the bar's first 48000 samples; 47000 sounds near
    // 94000, still inside the bar.
    for (const int x : {600, 20000, 47000})
    {
        ModeLayerRig rig;
        rig.engine->setConfig(configWith({stageReel}));
        juce::AudioBuffer<float> audio(2, 2 * bar);
        test::fillImpulse(audio, bar + x, 1.0f);
        rig.render(audio);
        // The strict comparison below keeps the earliest of equally loud samples. For x = 20000
        // the peak must lie 40006 to 40014 samples into the bar.
        int loudest = bar;
        for (int i = bar; i < 2 * bar; ++i)
            if (std::abs(audio.getSample(0, i)) > std::abs(audio.getSample(0, loudest)))
                loudest = i;
        // Read 3 samples behind the half-speed position, then through two gentle low-passes.
        EXPECT_GE(loudest - bar, 2 * x + 6) << x;
        EXPECT_LE(loudest - bar, 2 * x + 14) << x;
    }

    ModeLayerRig rig;
    rig.engine->setConfig(configWith({stageReel}));
    juce::AudioBuffer<float> audio(2, 2 * bar);
    test::fillImpulse(audio, bar + 60000, 1.0f); // second half of the bar: never replayed
    rig.render(audio);
    EXPECT_LT(test::peak(audio, 0, bar + 1), 1.0e-4f);
}

TEST(ModeLayerReel, SineComesOutAnOctaveDown)
{
    ModeLayerRig rig;
    rig.engine->setConfig(configWith({stageReel}));
    auto audio = sine(1000.0, seconds(2.0), 0.3f);
    rig.render(audio);
    const int start = seconds(2.0) - 96000 + 4800; // inside the second bar, away from its fades
    // 38400 samples hold 400 cycles of 500 Hz and 800 of 1000 Hz. With whole cycles of both, a
    // steady tone at one pitch does not leak into the measurement of the other.
    const double down = test::toneAmplitude(audio, 0, 500.0, 48000.0, start, 38400);
    const double original = test::toneAmplitude(audio, 0, 1000.0, 48000.0, start, 38400);
    EXPECT_GT(down, 0.2);
    EXPECT_LT(original, 0.01);
}

// ---- TAPE STOP ----

struct StopCase
{
    int bars;
    double beats;
    double stopFrom; // beats into the cycle where the stop begins; the cycle is 4 x bars
};

class ModeLayerTapeStop : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(ModeLayerTapeStop, StopCoversTheLastBeatsOfEveryCycle)
{
    const auto c = GetParam();
    ModeLayerRig rig;
    auto config = configWith({stageTapeStop});
    config.cycleBars = c.bars;
    config.cycleBeats = c.beats;
    rig.engine->setConfig(config);
    const auto input = sine(300.0, seconds(8.0), 0.3f);
    auto output = input;
    rig.render(output);

    const int beat = 24000;
    const int cycle = 4 * c.bars * beat;
    const int stop = (int)(c.stopFrom * beat);
    const int envelopeSettled = seconds(0.02);
    // Begins at the second cycle, once a full cycle of audio has passed. The render is 384000
    // samples long, so a one-bar cycle is checked three times and a two-bar cycle once.
    for (int start = cycle; start + cycle <= output.getNumSamples(); start += cycle)
    {
        if (stop > 0)
        {
            // Outside the stop the input must come back bit for bit, apart from the first 960
            // samples of the cycle. For one bar with a one-beat stop, the first range is 96960 to
            // 168000.
            EXPECT_EQ(firstDifference(input, output, start + envelopeSettled, start + stop), -1) << start;
        }
        const int from = start + stop + seconds(0.005);
        // On a one-sample range firstDifference() returns the start if that sample changed and -1
        // if it did not.
        EXPECT_EQ(firstDifference(input, output, from, from + 1), from) << "stopping at " << from;
    }
}

// The start is 4 x bars - beats, held at 0: two bars with a two-beat stop give 8 - 2 = 6, and
// eight beats cover a four-beat cycle entirely.
INSTANTIATE_TEST_SUITE_P(Cycles, ModeLayerTapeStop,
                         ::testing::Values(StopCase{1, 1.0, 3.0}, StopCase{1, 2.0, 2.0},
                                           StopCase{2, 2.0, 6.0}, StopCase{1, 8.0, 0.0}));

// A stop that covers the whole cycle starts afresh from the newest audio at every cycle.
TEST(ModeLayerTapeStop, WholeCycleStopRestartsFromTheNewestAudio)
{
    ModeLayerRig rig;
    auto config = configWith({stageTapeStop});
    config.cycleBars = 1;
    config.cycleBeats = 8.0;
    rig.engine->setConfig(config);
    const int bar = 96000;
    juce::AudioBuffer<float> audio(2, 8 * bar);
    // The pitch heard after a restart tells which bar's audio is playing. Whole cycles fit into a
    // bar, 600 of them at 300 Hz, so the bars join without a jump.
    for (int b = 0; b < 8; ++b) // each bar its own pitch
        for (int i = 0; i < bar; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample(ch, b * bar + i,
                                0.2f * (float)std::sin(2.0 * juce::MathConstants<double>::pi *
                                                       (300.0 + 100.0 * b) * i / 48000.0));
    rig.render(audio);
    for (int b = 2; b < 8; ++b)
    {
        const double own = 300.0 + 100.0 * b;
        // Measures 50 ms, starting 10 ms into the bar while the stop is still young. The window
        // holds whole cycles of the pitches compared, for bar 2 25 of 500 Hz and 20 of 400 Hz,
        // which keeps steady tones apart.
        const double level = test::toneAmplitude(audio, 0, own, 48000.0, b * bar + 480, 2400);
        const double previous = test::toneAmplitude(audio, 0, own - 100.0, 48000.0, b * bar + 480, 2400);
        EXPECT_GT(level, 4.0 * previous) << "bar " << b;
    }
}

// ---- PITCH ----

struct PitchCase
{
    float semitones;
    double inputHz;
};

class ModeLayerPitch : public ::testing::TestWithParam<PitchCase>
{
};

TEST_P(ModeLayerPitch, LayersACopyTransposedDown)
{
    const auto c = GetParam();
    ModeLayerRig rig;
    auto config = configWith({stagePitch});
    config.pitchSemitones = c.semitones;
    config.pitchLevel = 1.0f;
    rig.engine->setConfig(config);
    auto audio = sine(c.inputHz, seconds(1.5), 0.3f);
    rig.render(audio);
    // Equal temperament: -12 semitones turns 800 Hz into 400, -7 turns 600 into about 400.5 and -5
    // turns 1000 into about 749.2.
    const double shiftedHz = c.inputHz * std::pow(2.0, c.semitones / 12.0);
    // Searches 6 Hz either side because the shifted tone need not sit exactly on its target, and
    // leaves out the first half second.
    const double shifted =
        test::strongestTone(audio, 0, shiftedHz - 6.0, shiftedHz + 6.0, 48000.0, seconds(0.5), seconds(1.0));
    const double original = test::toneAmplitude(audio, 0, c.inputHz, 48000.0, seconds(0.5), seconds(1.0));
    EXPECT_GT(shifted, 0.1) << shiftedHz;
    EXPECT_GT(shifted, 3.0 * original);
}

INSTANTIATE_TEST_SUITE_P(Intervals, ModeLayerPitch,
                         ::testing::Values(PitchCase{-12.0f, 800.0}, PitchCase{-7.0f, 600.0},
                                           PitchCase{-5.0f, 1000.0}));

} // namespace
} // namespace quorvane

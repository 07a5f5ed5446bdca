/*
 * Checks the tone-shaping slots mainly by their spectrum. A test sets the key where it matters,
 * switches on one slot, renders a sine, noise or tone bursts in place, and often subtracts the
 * input so that only the slot's own contribution is left. It then measures tone amplitudes in a
 * window that usually starts half a second or more into the render, past the onset. Most limits
 * are ratios between a place where sound is expected and one where it is not; slots that must add
 * nothing are held to exact equality or exact silence.
 */
#include "support/Goertzel.h"
#include "support/MoreFxRig.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvane
{
namespace
{

using test::MoreFxRig;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

juce::AudioBuffer<float> sine(double rate, double seconds, double hz, float amplitude)
{
    juce::AudioBuffer<float> b(2, (int)(rate * seconds));
    test::fillSine(b, hz, rate, amplitude);
    return b;
}

juce::AudioBuffer<float> noise(double rate, double seconds, float amplitude, juce::int64 seed = 11)
{
    juce::AudioBuffer<float> b(2, (int)(rate * seconds));
    test::fillNoise(b, amplitude, seed);
    return b;
}

// What the slot added or changed: output minus input.
juce::AudioBuffer<float> wetPart(const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in)
{
    // Starts from a copy of the output and adds the input at gain -1. The input must have at least
    // as many channels as the output and must not be longer.
    juce::AudioBuffer<float> wet(out);
    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
        wet.addFrom(ch, 0, in, ch, 0, in.getNumSamples(), -1.0f);
    return wet;
}

// The DC offset of a stretch. Tones cancel out only over whole cycles, so the caller has to choose
// the length to suit, and it must not be zero.
double mean(const juce::AudioBuffer<float>& b, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += b.getSample(channel, i);
    return sum / length;
}

class SubOctave : public ::testing::TestWithParam<double>
{
};

// The flip-flop must change sign once per bass cycle even for low notes, giving a square at half the
// frequency; a flip-flop that never flips adds only DC.
TEST_P(SubOctave, SineGivesAStrongComponentAtHalfItsFrequencyAndNoDc)
{
    const double hz = GetParam();
    MoreFxRig rig;
    rig.only(mfxSub);
    const auto input = sine(rig.sampleRate, 3.0, hz, 0.5f);
    auto out = input;
    rig.render(out);
    const auto wet = wetPart(out, input);
    // Two seconds hold a whole number of cycles of each half frequency, for example 55 cycles of
    // 27.5 Hz, so the octave below averages to zero and what mean() finds is true DC.
    const int start = rig.samples(1.0), length = rig.samples(2.0);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT(test::toneAmplitude(wet, ch, hz / 2.0, rig.sampleRate, start, length), 0.3) << hz;
        EXPECT_LT(std::abs(mean(wet, ch, start, length)), 0.01) << hz;
    }
}

// The values are input frequencies in Hz; the tones looked for are 27.5, 40 and 55 Hz.
INSTANTIATE_TEST_SUITE_P(BassNotes, SubOctave, ::testing::Values(55.0, 80.0, 110.0));

TEST(MoreFxSub, AddsNothingWithoutBass)
{
    MoreFxRig rig;
    rig.only(mfxSub);
    const auto input = sine(rig.sampleRate, 1.0, 2000.0, 0.5f);
    auto out = input;
    rig.render(out);
    // A 2 kHz sine has nothing in the bass for the slot to follow, and its output must then equal
    // the input exactly, not just closely.
    EXPECT_EQ(test::maxDifference(out, input, 0), 0.0f);
}

// Tone bursts after silence: the first 10 ms of each burst against the input's.
TEST(MoreFxPunch, NegativeAttackSoftensAndPositiveAttackBoostsOnsets)
{
    struct Case
    {
        float attack;
        float lowRatio, highRatio;
    };
    // The limits are output peak over input peak. Softening must stay below 0.8 without muting the
    // onset, and boosting must exceed 1.3 but stay below 10.
    const Case cases[] = {{-1.0f, 0.0f, 0.8f}, {1.0f, 1.3f, 10.0f}};
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.only(mfxPunch, 100,
                 [&](MoreFxConfig& cfg)
                 {
                     cfg.punchAttack = c.attack;
                     cfg.punchSustain = 0.0f;
                 });
        juce::AudioBuffer<float> input(2, rig.samples(2.0));
        // A period of 0.4 s holds 120 whole cycles of 300 Hz, so each burst starts at a zero
        // crossing and the onsets are alike.
        const int period = rig.samples(0.4), burst = rig.samples(0.2);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample(
                    ch, i,
                    i % period < burst ? 0.5f * (float)std::sin(twoPi * 300.0 * i / rig.sampleRate) : 0.0f);
        auto out = input;
        rig.render(out);
        // Starts at the second burst, because the first has no silence inside the buffer before
        // it. In 2 s this leaves four onsets, each with its full period.
        for (int onset = period; onset + period <= input.getNumSamples(); onset += period)
        {
            const float ratio =
                test::peak(out, 0, onset, rig.samples(0.01)) / test::peak(input, 0, onset, rig.samples(0.01));
            EXPECT_GT(ratio, c.lowRatio) << c.attack;
            EXPECT_LT(ratio, c.highRatio) << c.attack;
        }
    }
}

// Mean amplitude of the output at the harmonics of f0 against the points halfway between them.
double combContrast(const juce::AudioBuffer<float>& out, double rate, double f0, int start, int length)
{
    double on = 0.0, off = 0.0;
    int count = 0;
    // Uses the harmonics from 250 Hz up to 1800 Hz. For f0 = 110 these are n = 3 to 16, 330 to
    // 1760 Hz, each paired with the point half a spacing above it, such as 385 Hz.
    for (int n = 1; n * f0 < 1800.0; ++n)
    {
        if (n * f0 < 250.0)
            continue;
        on += test::toneAmplitude(out, 0, n * f0, rate, start, length);
        off += test::toneAmplitude(out, 0, (n + 0.5) * f0, rate, start, length);
        ++count;
    }
    // Both sums have the same number of terms, so their ratio is the ratio of the means. The floor
    // avoids dividing by zero, and 0 is returned if no harmonic falls in the range.
    return count > 0 ? on / std::max(off, 1.0e-12) : 0.0;
}

TEST(MoreFxRobot, CarrierCombSitsOnTheKeysRoot)
{
    struct Case
    {
        int key;
        int octave;
        double f0;
    };
    // The root is the key modulo 12 counted up from C at 65.406 Hz: 21 gives 9, which is A at 110
    // Hz, and -1, no key, gives the same A. The octave doubles or halves it, so key 7, G at 98 Hz,
    // drops to 49 Hz.
    const Case cases[] = {{-1, 0, 110.0}, {0, 0, 65.406}, {21, 0, 110.0}, {0, 1, 130.813}, {7, -1, 49.0}};
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.engine.setKey(c.key);
        rig.only(mfxRobot, 100, [&](MoreFxConfig& cfg) { cfg.robotOctave = c.octave; });
        auto out = noise(rig.sampleRate, 1.0, 0.3f);
        rig.render(out);
        const int start = rig.samples(0.5), length = rig.samples(0.5);
        // Noise fills the whole spectrum, so the peaks have to come from the carrier. The second
        // check rules out a contrast that would appear at any spacing.
        EXPECT_GT(combContrast(out, rig.sampleRate, c.f0, start, length), 5.0) << "key " << c.key;
        // The comb of a neighbouring semitone does not line up.
        EXPECT_LT(combContrast(out, rig.sampleRate, c.f0 * std::pow(2.0, 1.0 / 12.0), start, length), 2.0)
            << "key " << c.key;
    }
}

TEST(MoreFxResonate, ResonatorsRingOnTheChordOfTheKey)
{
    struct Case
    {
        int key;
        int chord;
        std::vector<int> notes;  // MIDI notes that must ring
        std::vector<int> silent; // notes that must not
    };
    const Case cases[] = {
        {-1, 1, {57, 60, 64}, {59, 63}}, // no key: A3 with a minor third
        {0, 1, {48, 52, 55}, {50, 54}},  // C major: C3 E3 G3
        {21, 1, {57, 60, 64}, {59, 63}}, // A minor: A3 C4 E4
        {2, 0, {50, 57, 62}, {52, 56}},  // D: root, fifth, octave
        {2, 3, {50}, {52, 55, 57}},      // D: the root alone
    };
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.engine.setKey(c.key);
        rig.only(mfxResonate, 100,
                 [&](MoreFxConfig& cfg)
                 {
                     cfg.resonateChord = c.chord;
                     cfg.resonateFeedback = 1.0f;
                     cfg.resonateTone = 1.0f;
                 });
        // Noise excites all pitches alike, so the notes that stand out in the wet part are those
        // the resonators are tuned to.
        const auto input = noise(rig.sampleRate, 1.25, 0.1f);
        auto out = input;
        rig.render(out);
        const auto wet = wetPart(out, input);
        const int start = rig.samples(0.5), length = rig.samples(0.75);
        const auto level = [&](int note)
        {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            // The search reaches further down than up, 1.5 % flat against 0.5 % sharp. A semitone
            // is about 6 %, so the ranges of neighbouring notes cannot overlap.
            return test::strongestTone(wet, 0, hz * 0.985, hz * 1.005, rig.sampleRate, start, length);
        };
        double quietest = 1.0e9, loudestSilent = 0.0;
        for (int note : c.notes)
            quietest = std::min(quietest, level(note));
        for (int note : c.silent)
            loudestSilent = std::max(loudestSilent, level(note));
        // Compares the weakest expected note with the strongest unwanted one, so a single missing
        // or stray note fails the case.
        EXPECT_GT(quietest, 3.0 * loudestSilent) << "key " << c.key << " chord " << c.chord;
    }
}

TEST(MoreFxVinyl, NoiseFollowsTheInputAndSilenceStaysSilent)
{
    MoreFxRig rig;
    rig.only(mfxVinyl, 100, [](MoreFxConfig& c) { c.vinylCrackle = 1.0f; });
    juce::AudioBuffer<float> silence(2, rig.samples(1.0));
    silence.clear();
    rig.render(silence);
    EXPECT_EQ(test::peak(silence, 0), 0.0f);
    EXPECT_EQ(test::peak(silence, 1), 0.0f);

    // A low sine: what appears above 4 kHz is the crackle and hiss.
    auto out = sine(rig.sampleRate, 4.0, 100.0, 0.5f);
    // The sine plays for the first second only. The same rig then gets three seconds of silence,
    // in which the noise has to die away.
    for (int ch = 0; ch < 2; ++ch)
        out.clear(ch, rig.samples(1.0), out.getNumSamples() - rig.samples(1.0));
    rig.render(out);
    const auto hiss = [&](int start)
    { return test::strongestTone(out, 0, 4000.0, 4100.0, rig.sampleRate, start, rig.samples(0.4)); };
    // The first window lies inside the sine, the second starts 2.5 s after it has stopped.
    EXPECT_GT(hiss(rig.samples(0.5)), 20.0 * hiss(rig.samples(3.5)));
}

TEST(MoreFxRadio, OnlyTheNarrowBandAddsNoiseAndItFollowsTheInput)
{
    // A symmetric drive of a 1 kHz sine has no even harmonics: what sits near 2 kHz is the noise.
    float noiseLevel[3] = {};
    for (int band = 0; band < 3; ++band)
    {
        MoreFxRig rig;
        rig.only(mfxRadio, 100, [&](MoreFxConfig& c) { c.radioBand = band; });
        auto out = sine(rig.sampleRate, 1.0, 1000.0, 0.3f);
        rig.render(out);
        noiseLevel[band] = (float)test::strongestTone(out, 0, 1950.0, 2050.0, rig.sampleRate,
                                                      rig.samples(0.5), rig.samples(0.5));
    }
    // The limits for the two kinds of band lie a factor of five apart, so a little measuring
    // leakage near 2 kHz cannot pass for noise.
    EXPECT_LT(noiseLevel[0], 2.0e-5f);
    EXPECT_LT(noiseLevel[1], 2.0e-5f);
    EXPECT_GT(noiseLevel[2], 1.0e-4f);

    // Band 2 is the one that adds noise, so it is the one that has to prove it stays quiet without
    // input.
    MoreFxRig rig;
    rig.only(mfxRadio, 100, [](MoreFxConfig& c) { c.radioBand = 2; });
    juce::AudioBuffer<float> silence(2, rig.samples(0.5));
    silence.clear();
    rig.render(silence);
    EXPECT_EQ(test::peak(silence, 0), 0.0f);
}

TEST(MoreFxHarmony, OneVoiceIsAddedOnePointFourTimesLouderThanEachOfTwo)
{
    // Mode 2 is the octave alone; mode 1 has the octave as its second voice.
    double octave[2] = {};
    // The single voice comes first, so octave[0] / octave[1] is the lone octave over the paired
    // one.
    const int modes[2] = {2, 1};
    for (int m = 0; m < 2; ++m)
    {
        MoreFxRig rig;
        rig.only(mfxHarmony, 100,
                 [&](MoreFxConfig& c)
                 {
                     c.harmonyMode = modes[m];
                     c.harmonySpread = 0.0f;
                 });
        const auto input = sine(rig.sampleRate, 1.5, 300.0, 0.3f);
        auto out = input;
        rig.render(out);
        const auto wet = wetPart(out, input);
        octave[m] =
            test::strongestTone(wet, 0, 570.0, 630.0, rig.sampleRate, rig.samples(0.5), rig.samples(1.0));
    }
    // Makes sure the octave is really there before it serves as the divisor below.
    EXPECT_GT(octave[1], 0.02);
    EXPECT_NEAR(octave[0] / octave[1], 1.4, 0.1);
}

TEST(MoreFxHarmony, ThirdFollowsTheKeysMode)
{
    struct Case
    {
        int key;
        int semitones;
    };
    // Keys from 12 up are minor: 0 is major and wants 4 semitones, 12 wants 3, and -1, no key, is
    // treated as minor.
    const Case cases[] = {{0, 4}, {12, 3}, {-1, 3}};
    for (const auto& c : cases)
    {
        MoreFxRig rig;
        rig.engine.setKey(c.key);
        rig.only(mfxHarmony, 100, [](MoreFxConfig& cfg) { cfg.harmonyMode = 4; });
        const auto input = sine(rig.sampleRate, 1.0, 300.0, 0.3f);
        auto out = input;
        rig.render(out);
        const auto wet = wetPart(out, input);
        const double third = 300.0 * std::pow(2.0, c.semitones / 12.0);
        // The two thirds add up to a fifth of 7 semitones, so 7 minus one gives the other. Above
        // 300 Hz they lie at about 357 and 378 Hz, far enough apart that the search ranges of 8 Hz
        // either side do not meet.
        const double other = 300.0 * std::pow(2.0, (7 - c.semitones) / 12.0); // the other third
        const int start = rig.samples(0.5), length = rig.samples(0.5);
        EXPECT_GT(test::strongestTone(wet, 0, third - 8.0, third + 8.0, rig.sampleRate, start, length),
                  3.0 * test::strongestTone(wet, 0, other - 8.0, other + 8.0, rig.sampleRate, start, length))
            << "key " << c.key;
    }
}

} // namespace
} // namespace quorvane

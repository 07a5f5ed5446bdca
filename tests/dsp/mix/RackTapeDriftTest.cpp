/*
 * Tests the tape and drift stages by rendering tones and noise through a whole rack with the other
 * stages left at their defaults. Tape is compared with a computed frequency response, checked for
 * DC, and must leave the signal untouched once faded out; drift is judged by the pitch wander of a
 * tone, by repeatability after a reset and by its fade-in. Several checks demand equal samples
 * rather than close ones, so the stereo and mono paths have to do the same arithmetic in the same
 * order.
 */
#include "EqRig.h"
#include "RackRig.h"

#include "mix/dsp/RackTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace quorvane::mix
{
namespace
{

using test::RackRig;
constexpr double pi = juce::MathConstants<double>::pi;

// Evaluates the transfer function at z = e^(jw), with w in radians per sample. The leading 1.0 in
// the denominator means the coefficients are already divided by a0.
std::complex<double> response(const RackBiquad& f, double w)
{
    const auto z1 = std::polar(1.0, -w), z2 = z1 * z1;
    return (f.b0 + f.b1 * z1 + f.b2 * z2) / (1.0 + f.a1 * z1 + f.a2 * z2);
}

RackSettings only(float tape, float drift)
{
    RackSettings s;
    s.rackOn = true;
    s.tape = tape;
    s.drift = drift;
    return s;
}

// At -40 dBFS the saturation is linear: the tape is its three cookbook filters and its DC blocker, times the
// 1.32 make-up and the bias point's slope.
TEST(RackTape, SmallSignalResponseIsItsFiltersTimesMakeUpAndBiasSlope)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        RackRig rig(rate, 512, only(100, 0));
        RackBiquad bump, low, high;
        // The rack designs these filters itself, so the test checks how the stage combines them,
        // not the designs.
        rig.rack->makeBiquad(bump, 2, 75.0, 1.0, 1.8);
        rig.rack->makeBiquad(low, 0, 7500.0, 0.6, 0.0);
        rig.rack->makeBiquad(high, 1, 22.0, 0.6, 0.0);
        const double e = 1.3 - 1.02, bias = 0.03;
        // This is the derivative of tanh at the bias point: tanh(0.03 / 0.28) is about 0.107,
        // which gives a slope near 0.989.
        const double slope = 1.0 - std::pow(std::tanh(bias / e), 2.0);
        for (double hz : {40.0, 75.0, 200.0, 1000.0, 5000.0, 7500.0, 12000.0})
        {
            const double w = 2.0 * pi * hz / rate;
            const auto z1 = std::polar(1.0, -w);
            // A zero at DC and a pole at 0.9995, whose time constant is about 2000 samples.
            const auto dcBlock = (1.0 - z1) / (1.0 - 0.9995 * z1);
            const double expected =
                20.0 *
                std::log10(std::abs(response(bump, w) * response(high, w) * response(low, w) * dcBlock) *
                           1.32 * slope);
            juce::AudioBuffer<float> in(2, (int)rate), out;
            test::fillSine(in, hz, rate, 0.01f);
            out.makeCopyOf(in);
            // Clears what the previous frequency left in the filters.
            rig.rack->reset();
            rig.render(out);
            // Only the second half second is measured. At 44.1 kHz the skipped half is 22050
            // samples, about eleven time constants of the DC blocker.
            const int start = (int)(0.5 * rate), len = (int)(0.5 * rate);
            EXPECT_NEAR(test::gainDb(test::toneAmplitude(out, 0, hz, rate, start, len),
                                     test::toneAmplitude(in, 0, hz, rate, start, len)),
                        expected, 0.1)
                << rate << " " << hz;
        }
    }
}

// Stereo runs the tape (and the BUS side chain, the drift's reads) with both channels side by side, mono
// runs them alone: two equal channels must give the one channel's bits, every model, while the tape and
// drift amounts ramp. The drift spreads its channels apart, so there only the left is the mono one.
TEST(RackTape, TwoEqualChannelsGiveTheOneChannelsBitsInEveryCompressorModel)
{
    for (int run = 0; run < 2 * numCompModels; ++run)
    {
        // The first numCompModels runs go through the models without drift, and the second half
        // repeats them with it.
        const int model = run % numCompModels;
        const float drift = run < numCompModels ? 0.0f : 40.0f;
        RackSettings s = only(30, drift);
        s.compType = model;
        s.compAmount = 70.0f;
        RackRig stereoRig(48000, 256, s), monoRig(48000, 256, s);
        juce::AudioBuffer<float> stereo(2, 4096), mono(1, 4096);
        test::fillNoise(mono, 0.3f, 5);
        for (int i = 0; i < mono.getNumSamples(); ++i)
            mono.addSample(0, i, 0.8f * (float)std::sin(2.0 * pi * 90.0 * i / 48000.0));
        stereo.copyFrom(0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.copyFrom(1, 0, mono, 0, 0, mono.getNumSamples());
        for (RackRig* rig : {&stereoRig, &monoRig})
        {
            auto& buffer = rig == &stereoRig ? stereo : mono;
            rig->render(buffer, 0, 1024);
            rig->settings.tape = 90.0f; // the amounts ramp through the next chunks
            // Drift stays at exactly zero in the first half of the runs, otherwise the right
            // channel could not be compared below.
            if (drift > 0.0f)
                rig->settings.drift = 70.0f;
            rig->render(buffer, 1024, 3072);
        }
        for (int i = 0; i < mono.getNumSamples(); ++i)
        {
            // ASSERT leaves the test at the first differing sample instead of reporting thousands.
            ASSERT_EQ(stereo.getSample(0, i), mono.getSample(0, i)) << run << " " << i;
            if (drift == 0.0f)
            {
                ASSERT_EQ(stereo.getSample(1, i), mono.getSample(0, i)) << run << " " << i;
            }
        }
    }
}

TEST(RackTape, AddsNoDcAndStopsOnceItsRampReachesZero)
{
    RackRig rig(48000, 512, only(100, 0));
    juce::AudioBuffer<float> buffer(2, 96000);
    test::fillSine(buffer, 100, 48000, 0.8f);
    rig.render(buffer);
    double mean = 0.0;
    // One second holds exactly 100 cycles of the 100 Hz tone, so the tone sums to zero and what
    // remains is DC. The second before it lets the stage settle.
    for (int n = 48000; n < 96000; ++n)
        mean += buffer.getSample(0, n);
    EXPECT_LT(std::abs(mean / 48000.0), 1e-3);

    // The same rig goes on without a reset, so the amount ramps down from 100 instead of starting
    // at zero.
    rig.settings.tape = 0.0f;
    juce::AudioBuffer<float> after(2, 9600), in;
    test::fillNoise(after, 0.3f, 2);
    in.makeCopyOf(after);
    rig.render(after);
    for (int n = 2400 + 512; n < 9600; ++n) // past the 50 ms ramp (and the chunk it ends in)
        ASSERT_EQ(after.getSample(0, n), in.getSample(0, n)) << n;
}

// Finds the largest pitch error in cents, from the time taken by each run of ten cycles. Averaging
// over ten cycles limits the effect of crossing errors; a reading of 1001 Hz for a 1000 Hz tone is
// about 1.7 cents. With fewer than eleven crossings the result is 0.
double maxCentsDeviation(const juce::AudioBuffer<float>& buffer, double rate, double hz, int from, int to)
{
    std::vector<double> crossings;
    for (int n = from; n < to - 1; ++n)
    {
        const float a = buffer.getSample(0, n), b = buffer.getSample(0, n + 1);
        // Including zero on one side only counts a sample of exactly zero once. Linear
        // interpolation places the crossing: a = -0.1 and b = 0.3 give n + 0.25.
        if (a <= 0.0f && b > 0.0f)
            crossings.push_back(n + a / (a - b));
    }
    double worst = 0.0;
    for (size_t i = 10; i < crossings.size(); i += 10)
    {
        const double f = 10.0 * rate / (crossings[i] - crossings[i - 10]);
        worst = std::max(worst, std::abs(1200.0 * std::log2(f / hz)));
    }
    return worst;
}

TEST(RackDrift, FullDriftWandersAToneByAFewCents)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        RackRig rig(rate, 512, only(0, 0));
        rig.settings.drift = 100.0f;
        juce::AudioBuffer<float> buffer(2, (int)(8 * rate));
        test::fillSine(buffer, 1000, rate, 0.5f);
        rig.render(buffer);
        const double cents = maxCentsDeviation(buffer, rate, 1000, (int)(0.5 * rate), buffer.getNumSamples());
        // The lower bound makes sure the drift does something at all, as an untouched tone would
        // pass the upper one.
        EXPECT_GT(cents, 1.0) << rate;
        EXPECT_LT(cents, 10.0) << rate;
    }
}

TEST(RackDrift, ResetMakesTheWanderRepeatableAndMonoUsesTheLeftPath)
{
    RackRig rig(48000, 512, only(0, 100));
    juce::AudioBuffer<float> first(2, 48000), second;
    test::fillNoise(first, 0.3f, 4);
    second.makeCopyOf(first);
    juce::AudioBuffer<float> mono(1, 48000);
    mono.copyFrom(0, 0, first, 0, 0, 48000);
    rig.render(first);
    // Reset has to restore the wander's starting state as well as clear the audio, or the second
    // pass would differ.
    rig.rack->reset();
    rig.render(second);
    for (int n = 0; n < 48000; ++n)
        ASSERT_EQ(first.getSample(1, n), second.getSample(1, n)) << n;
    rig.rack->reset();
    rig.render(mono);
    for (int n = 0; n < 48000; ++n)
        ASSERT_EQ(mono.getSample(0, n), first.getSample(0, n)) << n;
}

TEST(RackDrift, SwitchingOnFadesTheDriftedSignalInOverThirtyMilliseconds)
{
    // A block of 480 samples is 10 ms, so the render below is a single chunk that ends a third of
    // the way through the fade.
    RackRig rig(48000, 480, only(0, 0));
    juce::AudioBuffer<float> buffer(2, 4800), in;
    test::fillNoise(buffer, 0.3f, 8);
    in.makeCopyOf(buffer);
    rig.settings.drift = 100.0f;
    rig.render(buffer, 0, 480);
    // 10 ms in, the dry input still has two thirds of the mix.
    double dryShare = 0.0, norm = 0.0;
    // Projecting the output onto the input estimates the dry weight, because the drifted noise
    // lines up little with the input. The window is centred near sample 440 of the 1440-sample
    // fade, so the expected weight is about 0.69.
    for (int n = 400; n < 480; ++n)
    {
        dryShare += buffer.getSample(0, n) * in.getSample(0, n);
        norm += in.getSample(0, n) * in.getSample(0, n);
    }
    EXPECT_NEAR(dryShare / norm, 1.0 - 440.0 / 1440.0, 0.1);
}

} // namespace
} // namespace quorvane::mix

/*
 * Checks the compressors, the de-esser and the biquad designs against gains worked out from
 * threshold and ratio, partly on bare DSP objects and partly through a whole engine in VoxRig.
 * sine supplies the test tones, and magnitude turns a filter's own coefficients into its gain at
 * one frequency. Gain readings are taken once the smoothing has settled, at the end of a long run
 * or over its second half. The filter tests push corner frequencies out of range and look at
 * stability, first on the coefficients and then on rendered audio.
 */
#include "VoxRig.h"
#include "vox/dsp/DeEsser.h"
#include "vox/dsp/VoxCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace quorvane
{
namespace
{

constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

std::vector<float> sine(double hz, double db, double seconds)
{
    std::vector<float> v((size_t)(seconds * rate));
    const double a = std::pow(10.0, db / 20.0);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = (float)(a * std::sin(twoPi * hz * (double)i / rate));
    return v;
}

double magnitude(const vox::Biquad& f, double hz)
{
    // z stands for one sample of delay, the inverse of the usual z, so the polynomials use its
    // positive powers, with a0 taken as 1. The result is a linear gain, not dB.
    const std::complex<double> z = std::polar(1.0, -twoPi * hz / rate);
    return std::abs((f.b0 + f.b1 * z + f.b2 * z * z) / (1.0 + f.a1 * z + f.a2 * z * z));
}

TEST(VoxDynamics, FirstCompressorFollowsItsStaticCurve)
{
    for (const float ratio : {2.0f, 4.0f, 12.0f})
        for (double db = -40.0; db <= 0.0; db += 5.0)
        {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " level " << db);
            test::VoxRig rig(juce::String(test::neutralChain) + ";c1=-20:" + juce::String(ratio) +
                                 ":0.5:500:0",
                             rate, 512);
            rig.run(sine(1000.0, db, 0.6));
            // Above the -20 dB threshold the overshoot shrinks by 1 - 1/ratio: 0 dB at 4:1 gives
            // -20 * 0.75 = -15 dB. Below the threshold the product turns positive and min holds it
            // at 0.
            const double expected = std::min(0.0, (-20.0 - db) * (1.0 - 1.0 / ratio));
            EXPECT_NEAR(rig.engine->gainReductionDb.load(), expected, 0.25);
        }
}

TEST(VoxDynamics, SecondCompressorTakesTenAndAHalfDbAndGivesFourBack)
{
    vox::VoxCompressor c;
    c.attack = 0.99f;
    c.release = 0.999f;
    c.thresholdDb = -24.0f;
    c.ratio = 4.0f;
    c.makeupDb = 4.0f;
    const float x = std::pow(10.0f, -10.0f / 20.0f);
    float y = 0.0f;
    for (int i = 0; i < 20000; ++i)
        y = c.process(x);
    // -10 dB lies 14 dB over the threshold, and 14 * 0.75 = 10.5. gainDb leaves out the make-up,
    // which shows in the output level: -10.5 + 4 = -6.5.
    EXPECT_NEAR(c.gainDb, -10.5f, 0.01f);
    EXPECT_NEAR(20.0f * std::log10(y / x), -6.5f, 0.01f);

    // Through the chain: the block's reading is the second compressor's gain change.
    test::VoxRig rig(juce::String(test::neutralChain) + ";c2=4", rate, 512);
    rig.run(std::vector<float>(24000, x));
    EXPECT_NEAR(rig.engine->gainReductionDb.load(), -10.5f, 0.05f);
}

TEST(VoxDynamics, EachDeEsserCutsHighSinesOnItsCurveAndLeaves500HzAlone)
{
    struct Case
    {
        float corner, threshold;
    };
    for (const Case c : {Case{6500.0f, -30.0f}, Case{7500.0f, -28.0f}})
        for (const double hz : {9000.0, 12000.0})
            for (const double db : {-40.0, -20.0, -6.0})
            {
                SCOPED_TRACE(testing::Message() << c.corner << " Hz, " << hz << " Hz at " << db << " dB");
                vox::DeEsser d;
                d.prepare(rate, c.corner, c.threshold, 4.0f);
                float lowest = 0.0f;
                const auto in = sine(hz, db, 0.3);
                for (size_t i = 0; i < in.size(); ++i)
                {
                    d.process(in[i]);
                    if (i > in.size() / 2)
                        lowest = std::min(lowest, d.lastGainDb);
                }
                // The curve applies to the level behind both high-pass stages, not to the input
                // level. If they passed a -6 dB tone unchanged, a -30 dB threshold would give -24
                // * 0.75 = -18 dB.
                const double band =
                    db + 20.0 * std::log10(magnitude(d.highPassA, hz) * magnitude(d.highPassB, hz));
                EXPECT_NEAR(lowest, std::min(0.0, (c.threshold - band) * 0.75), 0.5);
            }

    for (const float corner : {6500.0f, 7500.0f})
    {
        vox::DeEsser d;
        d.prepare(rate, corner, -30.0f, 4.0f);
        const auto in = sine(500.0, -3.0, 0.3);
        double inPower = 0.0, outPower = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const float y = d.process(in[i]);
            if (i > in.size() / 2)
            {
                inPower += (double)in[i] * in[i];
                outPower += (double)y * y;
            }
        }
        EXPECT_NEAR(10.0 * std::log10(outPower / inPower), 0.0, 0.05);
    }
}

TEST(VoxFilters, DesignsAtZeroHzAndAboveNyquistStayStable)
{
    struct Case
    {
        int design;
        double fs, hz;
    };
    for (const Case c : {Case{0, 44100, 0}, Case{1, 44100, 0}, Case{2, 48000, -5}, Case{0, 44100, 30000},
                         Case{1, 44100, 30000}, Case{2, 44100, 22050}, Case{1, 48000, 1e9}})
    {
        SCOPED_TRACE(testing::Message() << c.design << " at " << c.hz << " Hz");
        vox::Biquad f;
        f.s1 = 0.5; // a state left from earlier audio
        if (c.design == 0)
            f.setLowPass(c.fs, c.hz, 0.7071);
        else if (c.design == 1)
            f.setHighPass(c.fs, c.hz, 0.54);
        else
            f.setBandPass(c.fs, c.hz, 0.6);
        if (c.hz <= 0.0)
        {
            EXPECT_EQ(f.b0, 1.0);
            EXPECT_EQ(f.s1, 0.0); // the identity, with its state cleared
        }
        // Poles strictly inside the unit circle.
        EXPECT_LT(std::abs(f.a2), 1.0);
        // Together with |a2| < 1 this is the stability triangle of a second-order section: an a1
        // of 1.9 needs an a2 above 0.9.
        EXPECT_LT(std::abs(f.a1), 1.0 + f.a2);
    }
}

TEST(VoxFilters, InputLowCutDroppedToZeroMidPhraseKeepsTheVoiceCentred)
{
    for (const char* change : {"hpf=0", "lp2=30000", "hp2=30000;lp2=-1"})
    {
        SCOPED_TRACE(change);
        test::VoxRig rig("hpf=100", 44100.0, 512);
        auto in = sine(220.0, -12.0, 1.0);
        for (auto& v : in)
            v += 0.05f; // a DC offset the low cut removes
        rig.run(in);
        // set rebuilds the engine without preparing it again, so the second run starts from the
        // state that the first one left behind.
        rig.set(juce::String("hpf=100;") + change);
        const auto [left, right] = rig.run(in);
        double mean = 0.0;
        float top = 0.0f;
        // Half a second holds 110 whole periods of the 220 Hz input, so the sine averages out and
        // the mean shows the offset.
        for (size_t i = left.size() / 2; i < left.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(left[i]));
            mean += left[i];
            top = std::max(top, std::abs(left[i]));
        }
        mean /= (double)(left.size() / 2);
        EXPECT_LT(top, 0.9f);
        EXPECT_LT(std::abs(mean), 0.2);
    }
}

} // namespace
} // namespace quorvane

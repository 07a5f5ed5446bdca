/*
 * Checks the rack's compressor through its gain reduction meter and its output. The expected
 * reduction comes from staticCurve, fed with a level and threshold worked out from a signal whose
 * mean square equals the level after a reset. The other tests follow the meter over timed
 * stretches, or compare samples with the input or a fresh rack; settings changed on a rig count
 * from its next render.
 */
#include "RackRig.h"
#include "mix/dsp/RackTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane::mix
{
namespace
{

using test::RackRig;

float staticCurve(float over, float knee, float ratio)
{
    const float slope = 1.0f / ratio - 1.0f;
    if (2.0f * over < -knee)
        return 0.0f;
    if (2.0f * std::abs(over) <= knee)
        return -(knee / 2.0f + over) * (knee / 2.0f + over) * slope / (2.0f * knee);
    return -over * slope;
}

struct CompCase
{
    int model;
    float amount;
    float knee, ratio; // ratio 0: the VARI-MU's level-dependent ratio
};

RackSettings compressorOnly(int model, float amount, float speed = 50.0f)
{
    RackSettings s;
    s.rackOn = true;
    s.compType = model;
    s.compAmount = amount;
    s.compSpeed = speed;
    return s;
}

// A steady signal at the starting programme level: the reduction settles on the static curve, whose threshold
// sits 8 - 22a dB above the programme's RMS level.
TEST(RackCompressor, SteadySignalSettlesOnTheStaticCurve)
{
    // Amounts 85 and 86 lie on both sides of a switch: model 1 jumps from ratio 10.8 to 20 and
    // model 3 from 4 to 10, each with a new knee. Model 2 follows 3 + 3a without a jump.
    const CompCase cases[] = {
        {1, 40, 4, 4 + 8 * 0.4f},
        {1, 85, 4, 10.8f},
        {1, 86, 8, 20},
        {1, 100, 8, 20},
        {2, 20, 12, 3.6f},
        {2, 40, 12, 4.2f},
        {2, 86, 12, 3 + 3 * 0.86f},
        {3, 20, 6, 2 + 2 * (0.2f / 0.85f)},
        {3, 85, 6, 4},
        {3, 86, 3, 10},
        {4, 20, 20, 0},
        {4, 86, 20, 0},
    };
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << compModelName(c.model) << " amount " << c.amount << " at " << rate);
            RackRig rig(rate, 512, compressorOnly(c.model, c.amount));
            // A square wave's peak equals its RMS, while a sine's squared peak is twice its mean
            // square; hence 0.016 against 0.032 for the same programme level.
            const bool square = c.model == 1;
            // Mean square 0.016, the programme level a reset starts from.
            const float amplitude = square ? std::sqrt(0.016f) : std::sqrt(0.032f);
            juce::AudioBuffer<float> buffer(2, (int)(8 * rate));
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const double phase = std::fmod(n * 997.0 / rate, 1.0);
                const float v =
                    square ? (phase < 0.5 ? amplitude : -amplitude)
                           : amplitude * (float)std::sin(2.0 * juce::MathConstants<double>::pi * phase);
                buffer.setSample(0, n, v);
                buffer.setSample(1, n, v);
            }
            rig.render(buffer);
            const float rmsDb = 20.0f * std::log10(std::sqrt(0.016f));
            const float peakDb = 20.0f * std::log10(amplitude);
            // For a sine at amount 86 the threshold is -17.96 + 8 - 18.92 = -28.88 dB and the peak
            // -14.95, so the signal is 13.93 dB over.
            const float over = peakDb - (rmsDb + 8.0f - 22.0f * c.amount / 100.0f);
            // At 13.93 dB over, the level-dependent ratio is 1.5 + 0.18 * 13.93, about 4.0. It
            // stays at 1.5 below the threshold and stops at 8.
            const float ratio = c.ratio > 0 ? c.ratio : std::min(1.5f + 0.18f * std::max(over, 0.0f), 8.0f);
            EXPECT_NEAR(rig.rack->gainReductionDb.load(), staticCurve(over, c.knee, ratio), 0.3);
        }
}

TEST(RackCompressor, AttackAndReleaseFollowTheBusTable)
{
    // Speed 0: attack 30 ms; speed 50: release 1.2 s.
    RackRig rig(48000, 480, compressorOnly(3, 100, 0));
    juce::AudioBuffer<float> loud(2, 480 * 100);
    test::fillSine(loud, 1000, 48000, 0.5f);
    rig.render(loud, 0, 480); // 10 ms
    const float after10ms = rig.rack->gainReductionDb.load();
    // Two more blocks of 10 ms bring the total to 30 ms, one attack time, after which an
    // exponential approach has covered 1 - 1/e, about 0.63.
    rig.render(loud, 480, 480 * 2);
    const float after30ms = rig.rack->gainReductionDb.load();
    rig.render(loud, 480 * 3, 480 * 97);
    const float settled = rig.rack->gainReductionDb.load();
    ASSERT_GT(settled, 6.0f);
    EXPECT_LT(after10ms, 0.45f * settled);
    EXPECT_NEAR(after30ms / settled, 0.6f, 0.12f); // about one time constant, less the detector's lag

    rig.settings.compSpeed = 50.0f;
    // Lets the reduction settle again at the new speed, so that the release starts from a steady
    // value.
    rig.render(loud, 0, 480 * 100);
    const float before = rig.rack->gainReductionDb.load();
    juce::AudioBuffer<float> quiet(2, 57600);
    test::fillSine(quiet, 1000, 48000, 0.005f);
    rig.render(quiet, 0, (int)(1.2 * 48000));
    // The quiet tone is 40 dB below the loud one. After 1.2 s, one release time, 1/e or about 0.37
    // of the reduction should remain.
    EXPECT_NEAR(rig.rack->gainReductionDb.load() / before, std::exp(-1.0f), 0.08f);
}

TEST(RackCompressor, DryMixLeavesTheSignalButTheMeterStillReads)
{
    auto s = compressorOnly(1, 100);
    s.compMix = 0.0f;
    RackRig rig(48000, 512, s);
    juce::AudioBuffer<float> buffer(2, 48000), in;
    test::fillSine(buffer, 1000, 48000, 0.5f);
    in.makeCopyOf(buffer);
    rig.render(buffer);
    // With the mix at 0 the output must be the input exactly, while the meter still shows what the
    // compressor would take off.
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        ASSERT_EQ(buffer.getSample(0, n), in.getSample(0, n)) << n;
    EXPECT_GT(rig.rack->gainReductionDb.load(), 3.0f);
}

TEST(RackCompressor, MonoWritesItsOneChannelAndAModelChangeRestartsTheProgrammeLevel)
{
    RackRig rig(48000, 512, compressorOnly(2, 60));
    juce::AudioBuffer<float> mono(1, 48000 * 4);
    test::fillSine(mono, 200, 48000, 0.7f);
    rig.render(mono);
    EXPECT_TRUE(test::allFinite(mono));
    const float reduction = rig.rack->gainReductionDb.load();
    EXPECT_GT(reduction, 1.0f);

    // OPTO to BUS: make-up and programme level restart, so the new model starts from the reset threshold.
    rig.settings.compType = 3;
    juce::AudioBuffer<float> chunk(1, 512);
    test::fillSine(chunk, 200, 48000, 0.7f);
    RackRig fresh(48000, 512, compressorOnly(3, 60));
    juce::AudioBuffer<float> same;
    same.makeCopyOf(chunk);
    rig.render(chunk);
    fresh.render(same);
    // The used rack has four seconds of another model behind it, the fresh one none. Identical
    // samples mean that nothing from the old model reaches the new one.
    for (int n = 0; n < 512; ++n)
        ASSERT_EQ(chunk.getSample(0, n), same.getSample(0, n)) << n;
}

} // namespace
} // namespace quorvane::mix

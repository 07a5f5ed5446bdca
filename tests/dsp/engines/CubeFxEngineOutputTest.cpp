/*
 * Renders test signals through a whole CubeFxEngine and checks the result against a reference
 * computed here, a second engine or the input itself. CubeFxRig owns the engine: configure sends
 * the settings, settle jumps the ramps to them, and render feeds a copy of the input in chunks
 * while the beat position runs on. A test that expects a constant gain from the first sample has
 * to settle after configure. Tests that compare two rigs for exact equality give both the same
 * chunk pattern, since grain summing order and CRYSTAL's feedback depend on it.
 */
#include "CubeFxRig.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using test::allEffects;
using test::CubeFxRig;
using test::withEffects;

constexpr double rate = 48000.0;

// The four Linkwitz-Riley bands of the split, built from JUCE's own filter designs.
class ReferenceBandSum
{
public:
    // With fc 180, fu 1440 and fl 45 the bands are 45 to 180 Hz, 180 to 1440 Hz, below 45 Hz and
    // above 1440 Hz. The two middle bands need two filters in series, the outer ones a single one.
    ReferenceBandSum(double fc, double fu, double fl)
        : lowerLp(lp(fc)), lowerHp(hp(fl)), upperHp(hp(fc)), upperLp(lp(fu)), bottom(lp(fl)), top(hp(fu))
    {
    }

    // Takes the samples of one channel in time order, since all six filters keep state between
    // calls.
    float process(float x)
    {
        return lowerHp.process(lowerLp.process(x)) + upperLp.process(upperHp.process(x)) + bottom.process(x) +
               top.process(x);
    }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    static Coefficients::Ptr lp(double hz) { return Coefficients::makeLowPass(rate, (float)hz, 0.70710678f); }
    static Coefficients::Ptr hp(double hz)
    {
        // A Q of 0.7071 makes each section a Butterworth design. Two in series give the
        // Linkwitz-Riley slope, 6 dB down at the corner.
        return Coefficients::makeHighPass(rate, (float)hz, 0.70710678f);
    }

    struct LinkwitzRiley
    {
        // Both sections point to the same coefficient object but keep their own filter state, so
        // the second really filters the output of the first.
        explicit LinkwitzRiley(Coefficients::Ptr c) : first(c), second(c) {}
        float process(float x) { return second.processSample(first.processSample(x)); }
        juce::dsp::IIR::Filter<float> first, second;
    };
    LinkwitzRiley lowerLp, lowerHp, upperHp, upperLp, bottom, top;
};

// The band sum of the default split (180 Hz, three octaves up, two down) of each channel of the input.
juce::AudioBuffer<float> referenceBandSum(const juce::AudioBuffer<float>& input)
{
    juce::AudioBuffer<float> out(input);
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        // Built anew for each channel, so that the ringing of one channel's filters does not leak
        // into the next.
        ReferenceBandSum bands(180.0, 1440.0, 45.0);
        for (int i = 0; i < out.getNumSamples(); ++i)
            out.setSample(ch, i, bands.process(input.getSample(ch, i)));
    }
    return out;
}

juce::AudioBuffer<float> noise(int samples, float amplitude = 0.3f, juce::int64 seed = 11, int channels = 2)
{
    juce::AudioBuffer<float> b(channels, samples);
    test::fillNoise(b, amplitude, seed);
    return b;
}

// The floor gives an exact zero instead of a tiny gain. Above it, 0 dB gives 0.85 and -6 dB gives
// 0.85 * 0.5012 = 0.426. The product is formed in double and narrowed once, which the exact
// comparison in the dry-only test relies on.
float outputGain(double db)
{
    return db <= -100.0 ? 0.0f : (float)(0.85 * std::pow(10.0, db / 20.0));
}

// The sizes come from the first buffer, so the second must be at least as large. A NaN difference
// never raises the maximum, so finiteness needs a check of its own.
float maxDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            worst = std::max(worst, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return worst;
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    // Unequal sizes count as different and are caught before any sample of the smaller buffer
    // could be read out of range.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = from; i < a.getNumSamples(); ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

struct LevelCase
{
    float intensity;
    float mix;
    float outDb;
    double expectedDb; // output level relative to outDb from the intensity correction
};

class CubeFxEngineLevels : public ::testing::TestWithParam<LevelCase>
{
};

// With every effect off the engine is the band sum (not bit-transparent), mixed with the dry input and
// trimmed.
TEST_P(CubeFxEngineLevels, EffectsOffGiveTheBandSumAtTheOutputLevel)
{
    const auto c = GetParam();
    CubeFxRig rig(rate);
    rig.configure(CubeFxConfig{}, c.intensity, c.mix, c.outDb);
    // Without this the gain, mix and split ramps could still be moving in the first samples, where
    // the expected signal already has its final gain.
    rig.settle();

    const auto input = noise(24000);
    const auto output = rig.render(input);
    const auto bands = referenceBandSum(input);

    // The correction is added in decibels before the floor is applied. For intensity 50 and an
    // output of -6 dB that is -8.75 dB, a gain of 0.85 * 0.365 = 0.310.
    const float gain = outputGain(c.outDb + c.expectedDb);
    const float m = c.mix / 100.0f;
    juce::AudioBuffer<float> expected(input);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            expected.setSample(ch, i,
                               (bands.getSample(ch, i) * m + input.getSample(ch, i) * (1.0f - m)) * gain);
    EXPECT_LT(maxDifference(output, expected), 2e-5f);
}

// The expected correction is -11 * i * (1 - i) dB with i the intensity from 0 to 1: nothing at
// either end, -2.75 at 0.5 and -2.0625 at 0.25. The case with mix 0 at intensity 50 shows that it
// applies to the dry signal too.
INSTANTIATE_TEST_SUITE_P(
    IntensityMixAndOut, CubeFxEngineLevels,
    ::testing::Values(LevelCase{0.0f, 100.0f, 0.0f, 0.0}, LevelCase{50.0f, 100.0f, 0.0f, -2.75},
                      LevelCase{100.0f, 100.0f, 0.0f, 0.0}, LevelCase{50.0f, 100.0f, -6.0f, -2.75},
                      LevelCase{25.0f, 100.0f, 3.0f, -11.0 * 0.25 * 0.75},
                      LevelCase{50.0f, 0.0f, 0.0f, -2.75}, LevelCase{50.0f, 50.0f, 0.0f, -2.75},
                      LevelCase{100.0f, 0.0f, -6.0f, 0.0}));

TEST(CubeFxEngine, BandSumIsNotTransparentButCloseToUnityFarFromTheSplits)
{
    CubeFxRig rig(rate);
    rig.configure(CubeFxConfig{}, 100.0f);
    rig.settle();
    juce::AudioBuffer<float> tone(2, 48000);
    test::fillSine(tone, 8000.0, rate, 0.5f);
    const auto out = rig.render(tone);
    // Measured over the second half second, clear of the filters' onset. At 8 kHz, far above the
    // 1440 Hz split, the top band passes the tone at about unity, which leaves the 0.85 of the
    // output stage.
    EXPECT_NEAR(test::rms(out, 0, 24000, 24000) / test::rms(tone, 0, 24000, 24000), 0.85, 0.01);
    EXPECT_FALSE(identical(out, tone));
}

// At intensity 50 the correction takes 2.75 dB, so an "out" of -97.25 dB already reaches the -100 dB floor.
TEST(CubeFxEngine, OutputAtOrBelowMinusHundredDecibelsIsExactSilence)
{
    // With the correction these come to -102.75, -100, -122.75 and -99.75 dB. The last one stays
    // just above the floor and keeps a gain of about 9e-6, so it must still sound.
    for (const float outDb : {-100.0f, -97.25f, -120.0f, -97.0f})
    {
        CubeFxRig rig(rate);
        rig.configure(allEffects(), 50.0f, 100.0f, outDb);
        rig.settle();
        const auto out = rig.render(noise(9600));
        const float loudest = std::max(test::peak(out, 0), test::peak(out, 1));
        if (outDb <= -97.25f)
            EXPECT_EQ(loudest, 0.0f) << outDb;
        else
            EXPECT_GT(loudest, 0.0f) << outDb;
    }
}

// The A/B switch: after the 30 ms ramps the dry input at the output level, with every effect still running.
TEST(CubeFxEngine, DryOnlyPassesTheInputAtTheOutputLevel)
{
    CubeFxRig rig(rate);
    rig.configure(allEffects(), 100.0f, 60.0f, -3.0f);
    const auto warmUp = noise(48000, 0.3f, 1);
    // One second lets the ramps from the initial state finish and gives the effects some history,
    // so the switch happens with everything in full swing.
    rig.render(warmUp);

    // Setting the field is enough, because the rig passes its controls to the engine before each
    // chunk.
    rig.controls.dryOnly = true;
    const auto input = noise(96000, 0.3f, 2);
    const auto output = rig.render(input);
    // 0.03 * 48000 + 1 = 1441. From there on equality is exact, so the ramps must land on their
    // targets with no trace of the effects left.
    const int rampEnd = (int)(0.03 * rate) + 1;
    const float gain = outputGain(-3.0);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = rampEnd; i < input.getNumSamples(); ++i)
            ASSERT_EQ(output.getSample(ch, i), input.getSample(ch, i) * gain) << ch << ":" << i;
}

TEST(CubeFxEngine, MonoBufferIsRecordedAsBothSidesAndGetsTheirAverage)
{
    CubeFxRig monoRig(rate), stereoRig(rate);
    // Both engines get the same settings and the same chunks, so their grains are drawn alike and
    // the outputs can be compared sample for sample.
    for (auto* rig : {&monoRig, &stereoRig})
        rig->configure(allEffects(), 80.0f);

    const auto mono = noise(48000, 0.4f, 5, 1);
    juce::AudioBuffer<float> stereo(2, mono.getNumSamples());
    stereo.copyFrom(0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom(1, 0, mono, 0, 0, mono.getNumSamples());

    const auto monoOut = monoRig.render(mono);
    const auto stereoOut = stereoRig.render(stereo);
    bool sidesDiffer = false;
    for (int i = 0; i < mono.getNumSamples(); ++i)
    {
        const float l = stereoOut.getSample(0, i), r = stereoOut.getSample(1, i);
        // If both sides were equal, their average would equal either of them, and a mono path that
        // returned just one side would pass as well.
        sidesDiffer = sidesDiffer || l != r;
        ASSERT_EQ(monoOut.getSample(0, i), 0.5f * (l + r)) << i;
    }
    EXPECT_TRUE(sidesDiffer) << "panned grains should make the stereo sides differ";
}

TEST(CubeFxEngine, IntensityZeroFallsBackToEveryDrySetting)
{
    CubeFxRig off(rate), zero(rate);
    off.configure(CubeFxConfig{}, 0.0f);
    zero.configure(allEffects(), 0.0f);
    const auto input = noise(72000);
    // Both rigs stand at intensity 0 and share the same level correction, so any difference could
    // come only from an effect that is still at work.
    EXPECT_TRUE(identical(off.render(input), zero.render(input)));
    for (int i = 0; i < numCubeFxEffects; ++i)
        EXPECT_EQ(zero.engine->effectAmount(i), 0.0) << i;
    EXPECT_EQ(zero.engine->activeVoices(), 0);
}

TEST(CubeFxEngine, EffectAmountFollowsTheIntensityCurve)
{
    CubeFxRig rig(rate);
    auto config = withEffects({{fxCrush, 80}, {fxWarp, 40}});
    rig.configure(config, 50.0f);
    // The amount is the intensity from 0 to 1 raised to 0.9, times the slot's share: 0.5^0.9 =
    // 0.536, times 0.8 gives 0.429.
    EXPECT_NEAR(rig.engine->effectAmount(fxCrush), std::pow(0.5, 0.9) * 0.8, 1e-12);
    EXPECT_NEAR(rig.engine->effectAmount(fxWarp), std::pow(0.5, 0.9) * 0.4, 1e-12);
    EXPECT_EQ(rig.engine->effectAmount(fxFold), 0.0);
    // Indices just outside both ends of the effect range must answer 0, like an effect that is
    // off.
    EXPECT_EQ(rig.engine->effectAmount(-1), 0.0);
    EXPECT_EQ(rig.engine->effectAmount(numCubeFxEffects), 0.0);
}

TEST(CubeFxEngine, SameSeedChunksAndPositionGiveTheSameOutput)
{
    CubeFxRig a(rate), b(rate);
    for (auto* rig : {&a, &b})
        rig->configure(allEffects(70), 90.0f, 80.0f);
    const auto input = noise(2 * 48000, 0.5f, 9);
    EXPECT_TRUE(identical(a.render(input, {512, 77, 300}), b.render(input, {512, 77, 300})));
}

// The name becomes part of the test's name, so it has to be unique within the suite and made of
// letters and digits.
struct ChunkCase
{
    const char* name;
    int effect; // -1: all off
};

class CubeFxEngineChunks : public ::testing::TestWithParam<ChunkCase>
{
};

// Each effect is sample-accurate whatever the chunking (CRYSTAL's feedback loop is one chunk long by design).
// The grid is 4096 samples a sixteenth, so step times are exact in both renders.
TEST_P(CubeFxEngineChunks, OddChunkSizesRenderTheSameAsWholeBlocks)
{
    const auto c = GetParam();
    CubeFxConfig config = c.effect < 0 ? CubeFxConfig{} : withEffects({{c.effect, 100}});
    // STUTTER, WARP and REVERSE act on pattern steps, so their steps are switched on to give the
    // chunking something to disturb.
    for (auto& step : config.stutterSteps)
        step = 1;
    for (auto& step : config.warpSteps)
        step = 1;

    CubeFxRig whole(rate), odd(rate);
    for (auto* rig : {&whole, &odd})
    {
        rig->bpm = 175.78125; // a sixteenth of exactly 4096 samples, so both grids land on the same samples
        rig->configure(config, 100.0f, 90.0f);
    }
    const auto input = noise(3 * 48000, 0.4f, 21);
    const auto a = whole.render(input);
    // The pattern adds up to 1333 samples, which shares no factor with 4096, so chunk borders keep
    // moving against the sixteenths. No entry exceeds the 512 samples the engine was prepared for.
    const auto b = odd.render(input, {1, 7, 31, 127, 333, 512, 3, 64, 255});
    // Grains summed in a different slot order round differently; a sample of mistiming would show as ~0.1.
    EXPECT_LT(maxDifference(a, b), 1e-4f);
    EXPECT_TRUE(test::allFinite(b));
}

INSTANTIATE_TEST_SUITE_P(Effects, CubeFxEngineChunks,
                         ::testing::Values(ChunkCase{"None", -1}, ChunkCase{"Crush", fxCrush},
                                           ChunkCase{"Fold", fxFold}, ChunkCase{"Stutter", fxStutter},
                                           ChunkCase{"Pressure", fxPressure}, ChunkCase{"Freeze", fxFreeze},
                                           ChunkCase{"Spray", fxSpray}, ChunkCase{"Drift", fxDrift},
                                           ChunkCase{"Warp", fxWarp}, ChunkCase{"Reverse", fxReverse}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CubeFxEngine, CrystalLevelBarelyDependsOnTheChunkSize)
{
    CubeFxRig whole(rate), odd(rate);
    for (auto* rig : {&whole, &odd})
        rig->configure(withEffects({{fxCrystal, 100}}), 100.0f);
    const auto input = noise(2 * 48000, 0.3f, 4);
    const auto a = whole.render(input);
    const auto b = odd.render(input, {1, 7, 31, 127, 333, 512, 3, 64, 255});
    // The first second is left for the feedback to build up. One decibel either way allows a ratio
    // from about 0.89 to 1.12.
    const double ratio = test::rms(a, 0, 48000, 48000) / test::rms(b, 0, 48000, 48000);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(ratio), 0.0, 1.0);
}

TEST(CubeFxEngine, TooLongChunkOrNoChannelsPassesUntouched)
{
    CubeFxRig rig(rate, 256);
    rig.configure(allEffects());
    auto tooLong = noise(257);
    const auto copy = tooLong;
    // The engine is called directly, because the rig would cut the 257 samples into chunks of at
    // most 256. A refused chunk must also leave the history's write position where it was.
    rig.engine->process(tooLong, rig.positionAt(0));
    EXPECT_TRUE(identical(tooLong, copy));
    EXPECT_EQ(rig.engine->getWritePos(), 0);

    juce::AudioBuffer<float> none(0, 64);
    rig.engine->process(none, rig.positionAt(0));
    juce::AudioBuffer<float> empty(2, 0);
    rig.engine->process(empty, rig.positionAt(0));
    EXPECT_EQ(rig.engine->getWritePos(), 0);
}

TEST(CubeFxEngine, ChannelsBeyondTheSecondAreLeftAlone)
{
    CubeFxRig rig(rate);
    rig.configure(allEffects());
    auto input = noise(4800, 0.3f, 3, 4);
    const auto copy = input;
    rig.process(input);
    for (int ch = 2; ch < 4; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ(input.getSample(ch, i), copy.getSample(ch, i));
}

TEST(CubeFxEngine, LoudNoiseWithEveryEffectStaysFiniteAndBounded)
{
    for (const float amplitude : {1.0f, 4.0f})
    {
        CubeFxRig rig(rate);
        rig.configure(allEffects(), 100.0f, 100.0f, 6.0f);
        const auto out = rig.render(noise(3 * 48000, amplitude, 17), {512, 31});
        EXPECT_TRUE(test::allFinite(out)) << amplitude;
        // A loose bound, 40 at full scale and 160 at four times that, which a runaway feedback
        // loop would break.
        EXPECT_LT(std::max(test::peak(out, 0), test::peak(out, 1)), 40.0f * amplitude) << amplitude;
    }
}

TEST(CubeFxEngine, ProcessAndConfigurationAllocateNothing)
{
    CubeFxRig rig(rate, 512);
    rig.configure(allEffects(), 100.0f);
    juce::AudioBuffer<float> buffer(2, 512), mono(1, 333);
    test::fillNoise(buffer, 0.5f, 1);
    test::fillNoise(mono, 0.5f, 2);
    const auto config = allEffects(60);

    // Counting starts here, so the rig, the buffers and the configuration have to be built above
    // this line.
    const test::AllocationGuard guard;
    for (int i = 0; i < 400; ++i)
    {
        // Every 50 turns the configuration flips between all effects at 60 and all off, so both
        // transitions run under the guard.
        if (i % 50 == 0)
            rig.engine->setConfig(i % 100 == 0 ? config : CubeFxConfig{});
        rig.controls.dryOnly = i % 70 > 60;
        rig.engine->setControls(rig.controls);
        // Every third block is mono and 333 samples long while the position still moves by 512, so
        // the engine also meets changing channel counts and gaps in the beat position.
        rig.engine->process(i % 3 == 0 ? mono : buffer, rig.positionAt(i * 512));
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane

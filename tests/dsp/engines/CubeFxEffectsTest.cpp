/*
 * Renders known signals through the cube effect engine and measures what comes out: residue beside
 * a tone, energy at a shifted frequency, pitch wobble, level dips, or values the engine reports
 * itself. A test configures a rig, renders or advances it, and often compares the result with a
 * clean engine given the same input. Engine state carries over between renders on the same rig, so
 * the order of configuring, rendering and advancing matters. Times given in samples assume 48 kHz;
 * one case lowers the rate.
 */
#include "CubeFxRig.h"
#include "support/Goertzel.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvane
{
namespace
{

using test::CubeFxRig;
using test::toneAmplitude;
using test::withEffects;

constexpr double rate = 48000.0;

juce::AudioBuffer<float> sine(double hz, int samples, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b(2, samples);
    test::fillSine(b, hz, rate, amplitude);
    return b;
}

// Share of a stretch's energy that is not the test tone: 0 for a clean copy, large for distortion or noise.
double distortion(const juce::AudioBuffer<float>& b, double hz, int start, int length)
{
    // A sine of amplitude a has a mean square of a * a / 2, so the subtraction leaves the power of
    // the rest. The result is a ratio of levels: a residue with 1 % of the power gives 0.1. The
    // first max absorbs a slightly negative difference from rounding, the second prevents a
    // division by zero on silence.
    const double a = toneAmplitude(b, 0, hz, rate, start, length);
    const double total = b.getRMSLevel(0, start, length);
    return std::sqrt(std::max(total * total - a * a / 2.0, 0.0)) / std::max(total, 1e-12);
}

// Builds a fresh rig for each call, so no tail from an earlier render reaches the measurement.
// Conditioning is set before settling, so the tone starts with it already chosen.
juce::AudioBuffer<float> renderTone(const CubeFxConfig& config, double hz, int samples,
                                    float intensity = 100.0f, bool conditioning = false)
{
    CubeFxRig rig(rate);
    rig.configure(config, intensity);
    rig.controls.conditioningOn = conditioning;
    rig.settle();
    return rig.render(sine(hz, samples));
}

struct PlacementCase
{
    const char* name;
    int effect;
    double hz;
    bool distorted; // the tone lies in the band the effect works on
};

class CubeFxEffectPlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// CRUSH, FOLD and PRESSURE shape the lower middle band only; the top band passes untouched.
TEST_P(CubeFxEffectPlacement, ShapingEffectsDistortOnlyTheirBand)
{
    const auto c = GetParam();
    const auto out = renderTone(withEffects({{c.effect, 100}}), c.hz, 48000);
    const double d = distortion(out, c.hz, 24000, 24000);
    if (c.distorted)
        EXPECT_GT(d, 0.1) << c.name;
    else
        EXPECT_LT(d, 0.01) << c.name;
}

// By default the split points lie at 45, 180 and 1440 Hz: a centre of 180 with two octaves down
// and three up. The 100 Hz tone falls into the lower middle band and the 8 kHz tone above the top
// split. Case names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(LowerPath, CubeFxEffectPlacement,
                         ::testing::Values(PlacementCase{"CrushLow", fxCrush, 100.0, true},
                                           PlacementCase{"FoldLow", fxFold, 100.0, true},
                                           PlacementCase{"PressureLow", fxPressure, 100.0, true},
                                           PlacementCase{"CrushTop", fxCrush, 8000.0, false},
                                           PlacementCase{"FoldTop", fxFold, 8000.0, false},
                                           PlacementCase{"PressureTop", fxPressure, 8000.0, false},
                                           PlacementCase{"NoneLow", test::noEffect, 100.0, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// The control case of the table above configures exactly the solved cube.
TEST(CubeFxEffects, TheControlCaseSwitchesNoEffectOn)
{
    // Writing past the slots would corrupt the caller's stack, which the address sanitizer pass reports.
    const auto config = withEffects({{test::noEffect, 100}});
    for (const auto& slot : config.slots)
    {
        EXPECT_FALSE(slot.on);
        EXPECT_EQ(slot.amount, CubeFxConfig{}.slots[0].amount);
    }
}

TEST(CubeFxEffects, CleanEngineLeavesALowToneUndistorted)
{
    EXPECT_LT(distortion(renderTone(CubeFxConfig{}, 100.0, 48000), 100.0, 24000, 24000), 0.01);
}

struct CrushCase
{
    int amount;
    float intensity;
    double bits;
    double hold;
};

class CubeFxCrushSettings : public ::testing::TestWithParam<CrushCase>
{
};

TEST_P(CubeFxCrushSettings, WordLengthAndHoldFollowTheAmount)
{
    const auto c = GetParam();
    CubeFxRig rig(rate);
    rig.configure(withEffects({{fxCrush, c.amount}}), c.intensity);
    rig.advance(1024);
    EXPECT_NEAR(rig.engine->crushFold().bits(), c.bits, 1e-9);
    EXPECT_NEAR(rig.engine->crushFold().holdSamples(), c.hold, 1e-9);
}

// The expected values fit 16 - 13.5x bits and a hold of 1 + 45x² samples, with x the effective
// amount from 0 to 1. At 50 that is 16 - 6.75 = 9.25 and 1 + 11.25 = 12.25; intensity 0 brings x
// to 0, which leaves 16 bits and a hold of 1.
INSTANTIATE_TEST_SUITE_P(Amounts, CubeFxCrushSettings,
                         ::testing::Values(CrushCase{100, 100.0f, 2.5, 46.0},
                                           CrushCase{50, 100.0f, 9.25, 12.25},
                                           CrushCase{100, 0.0f, 16.0, 1.0}));

TEST(CubeFxEffects, CrushKeepsItsSettingsWhileItFadesOut)
{
    CubeFxRig rig(rate);
    rig.configure(withEffects({{fxCrush, 100}}), 100.0f);
    rig.advance(1024);
    // Switching the effect off must not move the settings back to 16 bits and a hold of 1, or the
    // crushed sound would change character during its fade.
    rig.engine->setConfig(CubeFxConfig{});
    rig.advance(4096);
    EXPECT_NEAR(rig.engine->crushFold().bits(), 2.5, 1e-9);
    EXPECT_NEAR(rig.engine->crushFold().holdSamples(), 46.0, 1e-9);
}

TEST(CubeFxEffects, CrystalAddsAnOctaveAboveWithALongTail)
{
    juce::AudioBuffer<float> input(2, 3 * 48000);
    input.clear();
    test::fillSine(input, 600.0, rate, 0.5f);
    input.clear(0, 48000, 2 * 48000);
    input.clear(1, 48000, 2 * 48000);

    CubeFxRig crystal(rate), clean(rate);
    crystal.configure(withEffects({{fxCrystal, 100}}), 100.0f);
    clean.configure(CubeFxConfig{}, 100.0f);
    const auto wet = crystal.render(input);
    const auto dry = clean.render(input);

    const double octave = test::strongestTone(wet, 0, 1150.0, 1250.0, rate, 24000, 24000);
    EXPECT_GT(octave, 0.02);
    EXPECT_LT(test::strongestTone(dry, 0, 1150.0, 1250.0, rate, 24000, 24000), 0.1 * octave);
    // Half a second after the input stopped the reverb still rings; the clean engine is long silent.
    EXPECT_GT(test::rms(wet, 0, 72000, 24000), 1e-3f);
    EXPECT_LT(test::rms(dry, 0, 72000, 24000), 1e-5f);
}

// Largest deviation from the nominal frequency, from the spacing of upward zero crossings.
double largestFrequencyDeviation(const juce::AudioBuffer<float>& b, double hz, int from)
{
    double previous = -1.0, worst = 0.0;
    for (int i = from; i + 1 < b.getNumSamples(); ++i)
    {
        const float x0 = b.getSample(0, i), x1 = b.getSample(0, i + 1);
        if (x0 < 0.0f && x1 >= 0.0f)
        {
            // Interpolates between the samples around the crossing: x0 = -0.1 and x1 = 0.3 place
            // it 0.25 after i. Whole samples would be too coarse, since a 600 Hz period of 80
            // samples read as 81 already looks like an error of 7.4 Hz, far above the 0.5 Hz
            // allowed for the clean engine.
            const double crossing = i + x0 / (double)(x0 - x1);
            if (previous >= 0.0)
                worst = std::max(worst, std::abs(rate / (crossing - previous) - hz));
            previous = crossing;
        }
    }
    return worst;
}

// Wow and flutter bend the pitch of a steady tone; under output conditioning the depth is 0.45 of the full
// one.
TEST(CubeFxEffects, DriftBendsPitchLessUnderConditioning)
{
    const int length = 3 * 48000;
    const auto driftOnly = withEffects({{fxDrift, 100}});
    const double clean = largestFrequencyDeviation(renderTone(CubeFxConfig{}, 600.0, length), 600.0, 24000);
    const double full = largestFrequencyDeviation(renderTone(driftOnly, 600.0, length), 600.0, 24000);
    const double conditioned =
        largestFrequencyDeviation(renderTone(driftOnly, 600.0, length, 100.0f, true), 600.0, 24000);
    EXPECT_LT(clean, 0.5);
    EXPECT_GT(full, 20.0);
    EXPECT_GT(conditioned / full, 0.3);
    EXPECT_LT(conditioned / full, 0.6);
}

std::vector<float> shortTermRms(const juce::AudioBuffer<float>& b, int from, int window)
{
    std::vector<float> out;
    for (int i = from; i + window <= b.getNumSamples(); i += window)
        out.push_back(b.getRMSLevel(0, i, window));
    return out;
}

TEST(CubeFxEffects, DriftDropsOutBrieflyAndOtherwiseKeepsTheLevel)
{
    const int length = 4 * 48000;
    // 480 samples are 10 ms and hold six whole periods of 600 Hz, so a steady tone gives equal
    // windows and a dip must come from the effect.
    auto clean = shortTermRms(renderTone(CubeFxConfig{}, 600.0, length), 24000, 480);
    auto drift = shortTermRms(renderTone(withEffects({{fxDrift, 100}}), 600.0, length), 24000, 480);
    // Sorting puts the quietest window first; the median stands for the normal level, since short
    // drop-outs barely move it.
    std::sort(clean.begin(), clean.end());
    std::sort(drift.begin(), drift.end());
    const float median = drift[drift.size() / 2];
    EXPECT_LT(drift.front(), 0.2f * median) << "a drop-out falls to 3 % of the level";
    EXPECT_GT(clean.front(), 0.9f * clean[clean.size() / 2]);
    EXPECT_NEAR(median / clean[clean.size() / 2], 1.0, 0.15);
}

// FREEZE loops what sounded 0.6 s before the cube change.
TEST(CubeFxEffects, FreezeCapturesTheMomentBeforeTheChange)
{
    const int change = 2 * 48000;
    const int length = 4 * 48000;
    juce::AudioBuffer<float> input = sine(800.0, length);
    // A 500 Hz marker only around 0.6 s before the change.
    juce::AudioBuffer<float> marker = sine(500.0, length);
    // The marker runs from 0.7 to 0.5 s before the change, centred on the 0.6 s point that FREEZE
    // should pick. As it replaces the 800 Hz tone there, 500 Hz in the later output points to
    // captured sound.
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom(ch, change - 33600, marker, ch, change - 33600, 9600);

    // Renders in place through two views of one buffer, switching FREEZE on at the boundary
    // between them. The anchor must lie 28800 samples, 0.6 s, before that point.
    auto freezeAt = [&](int when)
    {
        CubeFxRig rig(rate);
        rig.configure(CubeFxConfig{}, 100.0f);
        juce::AudioBuffer<float> out(input);
        juce::AudioBuffer<float> before(out.getArrayOfWritePointers(), 2, 0, when);
        rig.process(before);
        rig.engine->setConfig(withEffects({{fxFreeze, 100}}));
        EXPECT_EQ(rig.engine->getFreezeAnchor(), when - 28800);
        juce::AudioBuffer<float> after(out.getArrayOfWritePointers(), 2, when, length - when);
        rig.process(after);
        return toneAmplitude(out, 0, 500.0, rate, when + 24000, 48000);
    };
    const double captured = freezeAt(change);
    const double missed = freezeAt(change + 48000 - (change + 48000) % 512);
    EXPECT_GT(captured, 0.03);
    EXPECT_LT(missed, 0.1 * captured);
}

struct RateCase
{
    const char* name;
    int effect;
    double playbackRate;
};

class CubeFxGrainRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(CubeFxGrainRates, GrainsPlayAtTheConfiguredRate)
{
    const auto c = GetParam();
    auto config = withEffects({{c.effect, 100}});
    // Sets the rate for both effects so that one test body serves either; only the effect named by
    // the case is switched on.
    config.freezeRate = c.playbackRate;
    for (auto& r : config.sprayRates)
        r = c.playbackRate;
    const auto out = renderTone(config, 600.0, 3 * 48000);
    const auto clean = renderTone(CubeFxConfig{}, 600.0, 3 * 48000);
    // 600 Hz becomes 300 Hz at half rate and 1200 Hz at double rate. The clean render must show
    // almost nothing there, which ties the shifted tone to the grains.
    const double target = 600.0 * c.playbackRate;
    const double shifted = test::strongestTone(out, 0, target - 15.0, target + 15.0, rate, 48000, 48000);
    EXPECT_GT(shifted, 0.03) << c.name;
    EXPECT_LT(test::strongestTone(clean, 0, target - 15.0, target + 15.0, rate, 48000, 48000), 0.1 * shifted);
}

INSTANTIATE_TEST_SUITE_P(Grains, CubeFxGrainRates,
                         ::testing::Values(RateCase{"SprayHalf", fxSpray, 0.5},
                                           RateCase{"SprayDouble", fxSpray, 2.0},
                                           RateCase{"FreezeHalf", fxFreeze, 0.5},
                                           RateCase{"FreezeDouble", fxFreeze, 2.0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CubeFxEffects, SprayScattersOnlyTheRecentPast)
{
    const int change = 3 * 48000;
    juce::AudioBuffer<float> input = sine(500.0, 7 * 48000);
    const auto later = sine(800.0, 7 * 48000);
    // Swaps the tone from 500 to 800 Hz at three seconds, so 500 Hz found well after that was
    // replayed from the past. It is still expected from 0.1 s after the swap, but must be nearly
    // gone after 3 s.
    for (int ch = 0; ch < 2; ++ch)
        input.copyFrom(ch, change, later, ch, change, input.getNumSamples() - change);
    CubeFxRig rig(rate);
    rig.configure(withEffects({{fxSpray, 100}}), 100.0f);
    const auto out = rig.render(input);
    const double recent = toneAmplitude(out, 0, 500.0, rate, change + 4800, 24000);
    const double old = toneAmplitude(out, 0, 500.0, rate, change + 3 * 48000, 48000);
    EXPECT_GT(recent, 0.05);
    EXPECT_LT(old, 0.05 * recent);
}

TEST(CubeFxEffects, FreezeGrainsStopAfterTwoSecondsOfSilence)
{
    CubeFxRig rig(rate);
    rig.configure(withEffects({{fxFreeze, 100}}), 100.0f);
    rig.render(sine(600.0, 48000));
    // One second of silence is too short to stop the grains; the next advance brings the total to
    // 2.625 s.
    rig.advance(48000);
    EXPECT_GT(rig.engine->activeVoices(), 0);
    rig.advance(48000 + 30000); // 2 s of silence plus the longest grain
    EXPECT_EQ(rig.engine->activeVoices(), 0);
    rig.render(sine(600.0, 9600));
    EXPECT_GT(rig.engine->activeVoices(), 0) << "grains resume with the sound";
}

struct SilenceCase
{
    int silentSamples;
    bool moves;
};

class CubeFxFreezeReanchor : public ::testing::TestWithParam<SilenceCase>
{
};

// After more than 0.4 s of silence, FREEZE moves 0.6 s after the sound returns to the chunk where it
// returned.
TEST_P(CubeFxFreezeReanchor, AnchorFollowsTheReturnOfSound)
{
    const auto c = GetParam();
    CubeFxRig rig(rate);
    rig.configure(CubeFxConfig{}, 100.0f);
    rig.render(sine(600.0, 48128));
    rig.advance(c.silentSamples);
    const auto returnedAt = rig.rendered;
    const auto before = rig.engine->getFreezeAnchor();

    rig.render(sine(600.0, 28672)); // 0.597 s: not yet
    EXPECT_EQ(rig.engine->getFreezeAnchor(), before);
    rig.render(sine(600.0, 1024));
    EXPECT_EQ(rig.engine->getFreezeAnchor(), c.moves ? returnedAt : before);
}

// The limit of 0.4 s is 19200 samples; 18944 and 19456 are the multiples of 512 on either side of
// it, so the two cases pin the threshold closely.
INSTANTIATE_TEST_SUITE_P(Silences, CubeFxFreezeReanchor,
                         ::testing::Values(SilenceCase{14336, false}, SilenceCase{18944, false},
                                           SilenceCase{19456, true}, SilenceCase{96256, true}));

TEST(CubeFxEffects, FreezeReanchorsBeforeTheAnchorLeavesTheHistory)
{
    CubeFxRig rig(rate, 4096);
    rig.configure(withEffects({{fxFreeze, 100}}), 100.0f);
    juce::AudioBuffer<float> chunk(2, 4096);
    test::fillNoise(chunk, 0.2f, 3);
    for (int i = 0; i < 12; ++i) // past the first 0.6 s, where the grains settle the anchor
        rig.render(chunk);
    const auto anchor = rig.engine->getFreezeAnchor();
    // The anchor must move while the ring still holds it with two seconds to spare. The loop
    // checks that it stays put until about one chunk before that limit; the four chunks that
    // follow, 16384 samples, then carry it over.
    const auto limit = cubefx::HistoryRing::size - (juce::int64)(2 * rate);
    while (rig.rendered - anchor < limit - 4096)
    {
        rig.render(chunk);
        ASSERT_EQ(rig.engine->getFreezeAnchor(), anchor);
    }
    for (int i = 0; i < 4; ++i)
        rig.render(chunk);
    const auto moved = rig.engine->getFreezeAnchor();
    EXPECT_GT(moved, anchor);
    // A new anchor is set 0.6 s back and then ages with each chunk, hence the allowance of up to
    // four chunks.
    EXPECT_GE(rig.rendered - moved, (juce::int64)(0.6 * rate));
    EXPECT_LT(rig.rendered - moved, (juce::int64)(0.6 * rate) + 4 * 4096);
}

// FREEZE's reverb rings on after the effect stops, is cleared once its tail time is over, and never comes
// back.
TEST(CubeFxEffects, FreezeTailEndsAndDoesNotReturnWithTheEffect)
{
    CubeFxRig rig(rate);
    rig.configure(withEffects({{fxFreeze, 100}}), 100.0f);
    rig.render(sine(600.0, 2 * 48000));

    rig.engine->setConfig(CubeFxConfig{});
    // Seven seconds also push the old 600 Hz sound far behind the point 0.6 s back that FREEZE
    // captures on its return, so 600 Hz heard then would have to be a leftover reverb tail.
    const auto top = sine(8000.0, 7 * 48000, 0.3f); // keeps the input sounding, outside FREEZE's band
    const auto afterOff = rig.render(top);
    EXPECT_GT(toneAmplitude(afterOff, 0, 600.0, rate, 48000, 48000), 1e-3) << "the tail rings on";

    rig.engine->setConfig(withEffects({{fxFreeze, 100}}));
    const auto back = rig.render(sine(8000.0, 48000, 0.3f));
    EXPECT_LT(toneAmplitude(back, 0, 600.0, rate, 2400, 24000), 1e-4);
}

TEST(CubeFxEffects, SplitPointsGlideAnOctavePerFortyMillisecondsAndJumpOnPrepare)
{
    CubeFxRig rig(rate, 512);
    rig.configure(CubeFxConfig{}, 100.0f);
    rig.advance(512);
    ASSERT_DOUBLE_EQ(rig.engine->bandSplit().centre(), 180.0);

    CubeFxConfig moved;
    moved.splitHz = 720.0; // two octaves up
    rig.engine->setConfig(moved);
    rig.advance(512);
    // An octave takes 0.04 * 48000 = 1920 samples, so one block of 512 raises the centre by a
    // factor of about 1.2, to 216.5 Hz. The two octaves need 3840 samples: seven blocks, 3584,
    // fall short and the eighth arrives.
    EXPECT_NEAR(rig.engine->bandSplit().centre(), 180.0 * std::pow(2.0, 512.0 / (0.04 * rate)), 1e-9);
    rig.advance(6 * 512);
    EXPECT_LT(rig.engine->bandSplit().centre(), 720.0);
    rig.advance(512);
    EXPECT_DOUBLE_EQ(rig.engine->bandSplit().centre(), 720.0);
    EXPECT_DOUBLE_EQ(rig.engine->bandSplit().upper(), 5760.0);
    EXPECT_DOUBLE_EQ(rig.engine->bandSplit().lower(), 180.0);

    moved.splitHz = 2240.0;
    moved.splitUpOctaves = 6.0;
    moved.splitDownOctaves = 4.5;
    rig.engine->setConfig(moved);
    rig.settle();
    EXPECT_DOUBLE_EQ(rig.engine->bandSplit().centre(), 2240.0);
    // Six octaves above 2240 Hz would be 143360 Hz, so the cap of 20 kHz applies. At the 22.05 kHz
    // rate below, 0.45 of the rate is 9922.5 Hz and becomes the tighter cap.
    EXPECT_DOUBLE_EQ(rig.engine->bandSplit().upper(), 20000.0);
    EXPECT_NEAR(rig.engine->bandSplit().lower(), 2240.0 / std::pow(2.0, 4.5), 1e-9);

    CubeFxRig lowRate(22050.0, 512);
    lowRate.configure(moved, 100.0f);
    lowRate.settle();
    EXPECT_DOUBLE_EQ(lowRate.engine->bandSplit().upper(), 0.45 * 22050.0);
}

TEST(CubeFxEffects, BandBleedCrossFeedsTheMiddleBands)
{
    // With CRUSH on, a tone in the upper band reaches the crushed lower path only through the bleed.
    auto crushed = withEffects({{fxCrush, 100}});
    auto crushedBleed = crushed;
    crushedBleed.bandBleed = 80.0;
    const double without = distortion(renderTone(crushed, 600.0, 48000), 600.0, 24000, 24000);
    const double with = distortion(renderTone(crushedBleed, 600.0, 48000), 600.0, 24000, 24000);
    // The ratio ties the distortion to the bleed; the fixed bound keeps the test from passing on
    // two tiny values.
    EXPECT_GT(with, 2.0 * without);
    EXPECT_GT(with, 0.05);
}

} // namespace
} // namespace quorvane

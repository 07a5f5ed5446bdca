#include "processor/dsp/LoudnessMatch.h"
#include "processor/dsp/MeanSquare.h"
#include "support/AllocationGuard.h"
#include "support/Signals.h"
#include "support/ToneMix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace quorvane
{
namespace
{
using test::ToneMix;

constexpr double rate = 48000.0;
constexpr int chunk = 480; // 10 ms, so times in seconds fall on chunk boundaries
constexpr float sqrt2 = 1.41421356f;
const double ceilingDb = 3.0;

// Drives a LoudnessMatch as the render does: the dry chunk is tracked, then the wet chunk conditioned.
struct LoudnessRun
{
    LoudnessRun(bool enabled = true)
    {
        match.prepare(rate);
        match.enabled = enabled;
    }

    // Renders the given mid/side mixes as dry and wet for `seconds`; keeps the last chunk's in and out.
    void run(const ToneMix& dryMid, const ToneMix& wetMid, double seconds, float outputGain = 1.0f,
             bool bypass = false, const ToneMix& drySide = {}, const ToneMix& wetSide = {},
             const std::function<void(double)>& perChunk = {})
    {
        const int chunks = (int)std::lround(seconds * rate / chunk);
        juce::AudioBuffer<float> dry(2, chunk);
        wetIn.setSize(2, chunk);
        wetOut.setSize(2, chunk);
        for (int k = 0; k < chunks; ++k, position += chunk)
        {
            test::renderStereo(dry, dryMid, drySide, position, rate);
            test::renderStereo(wetOut, wetMid, wetSide, position, rate);
            wetIn.makeCopyOf(wetOut, true);
            match.trackDry(dry, chunk);
            match.apply(wetOut, chunk, outputGain, bypass);
            if (perChunk)
                perChunk((double)(position + chunk) / rate);
        }
    }

    double outRms() const { return std::sqrt(meanSquare(wetOut, chunk)); }

    LoudnessMatch match;
    juce::int64 position = 0;
    juce::AudioBuffer<float> wetIn, wetOut;
};

// A sine whose RMS is the given value; 400 Hz fits whole periods into every chunk.
ToneMix sineWithRms(double rms, double hz = 400.0)
{
    return ToneMix{{hz, (float)rms * sqrt2}};
}

double dbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

struct LevelCase
{
    std::string name;
    bool enabled;
    double dryRms, wetRms; // the wet as it arrives, output gain included
    float outputGain;
    double expectedRms; // settled output RMS
};

class LoudnessMatchSettles : public testing::TestWithParam<LevelCase>
{
};

TEST_P(LoudnessMatchSettles, OutputSettlesAtTheExpectedLevel)
{
    const auto& p = GetParam();
    LoudnessRun r(p.enabled);
    r.run(sineWithRms(p.dryRms), sineWithRms(p.wetRms), 12.0, p.outputGain);
    EXPECT_NEAR(juce::Decibels::gainToDecibels(r.outRms() / p.expectedRms), 0.0, 0.1)
        << "gain " << r.match.currentGain();
}

const double dry = 0.1;
INSTANTIATE_TEST_SUITE_P(
    Cases, LoudnessMatchSettles,
    testing::Values(
        LevelCase{"TenDbLouderSettlesThreeDbAboveDry", true, dry, dry* dbToGain(10.0), 1.0f,
                  dry* dbToGain(ceilingDb)},
        LevelCase{"CeilingFollowsTheOutputGain", true, dry, dry* dbToGain(10.0) * 0.5, 0.5f,
                  dry* dbToGain(ceilingDb) * 0.5},
        LevelCase{"CeilingHoldsWhenDisabled", false, dry, dry* dbToGain(10.0), 1.0f,
                  dry* dbToGain(ceilingDb)},
        LevelCase{"SlightlyLouderUntouched", true, dry, dry* dbToGain(2.0), 1.0f, dry* dbToGain(2.0)},
        LevelCase{"TwentyDbQuieterLiftedAtMostX2p8", true, dry, dry * 0.1, 1.0f, dry * 0.1 * 2.8},
        LevelCase{"TwentyDbQuieterNotLiftedWhenDisabled", false, dry, dry * 0.1, 1.0f, dry * 0.1},
        LevelCase{"TwelveDbQuieterLiftedToFloor", true, dry, dry* dbToGain(-12.0), 1.0f, dry * 0.398},
        LevelCase{"SixDbQuieterAboveFloorUntouched", true, dry, dry* dbToGain(-6.0), 1.0f,
                  dry* dbToGain(-6.0)},
        // With a silent dry nothing holds the ceiling up: a loud wet comes down to an RMS of 0.063,
        // a wet already under that is left alone.
        LevelCase{"SilentDryPullsLoudWetTo0p063", true, 0.0, 0.3, 1.0f, 0.063},
        LevelCase{"SilentDryPullsLoudWetDownWhenDisabled", false, 0.0, 0.3, 1.0f, 0.063},
        LevelCase{"SilentDryLeavesQuietWet", true, 0.0, 0.05, 1.0f, 0.05}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(LoudnessMatch, WetEqualToDryKeepsUnityGainAndPassesAudio)
{
    for (const bool enabled : {true, false})
    {
        LoudnessRun r(enabled);
        double worst = 0.0;
        r.run(ToneMix{{110.0, 0.2f}, {2500.0, 0.1f}}, ToneMix{{110.0, 0.2f}, {2500.0, 0.1f}}, 4.0, 1.0f,
              false, {}, {}, [&](double) { worst = std::max(worst, std::abs(r.match.currentGain() - 1.0)); });
        EXPECT_EQ(worst, 0.0) << "enabled " << enabled;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < chunk; ++i)
                ASSERT_EQ(r.wetOut.getSample(ch, i), r.wetIn.getSample(ch, i));
    }
}

// A gain at rest scales whole chunks at once; once the wet grows loud, the glide moves again within the
// first chunk whose gain leaves rest, sample by sample.
TEST(LoudnessMatch, AGainLeavingRestGlidesWithinItsFirstChunk)
{
    LoudnessRun r;
    const auto d = sineWithRms(dry), loud = sineWithRms(dry * dbToGain(10.0));
    r.run(d, d, 1.0);
    ASSERT_EQ(r.match.currentGain(), 1.0);
    bool moved = false;
    for (int k = 0; k < 100 && !moved; ++k)
    {
        r.run(d, loud, (double)chunk / rate);
        moved = r.match.currentGain() != 1.0;
    }
    ASSERT_TRUE(moved);
    // The sine peaks a quarter period in; compare the gain there with the gain at the chunk's last peak.
    const int period = (int)(rate / 400.0), first = period / 4, last = chunk - period + period / 4;
    const float early = r.wetOut.getSample(0, first) / r.wetIn.getSample(0, first);
    const float late = r.wetOut.getSample(0, last) / r.wetIn.getSample(0, last);
    EXPECT_GT(early, late);
    EXPECT_LE(early, 1.0f);
}

TEST(LoudnessMatch, TurnDownHasA150msAttack)
{
    // Loud enough that the ceiling, not its 0.063 floor, sets the target from the first turned-down
    // chunk on: the dry and wet followers rise together, so the target steps once and stays.
    const double loudDry = 0.5;
    LoudnessRun r;
    std::vector<double> gains;
    r.run(sineWithRms(loudDry), sineWithRms(loudDry * dbToGain(10.0)), 1.5, 1.0f, false, {}, {},
          [&](double) { gains.push_back(r.match.currentGain()); });

    const double target = dbToGain(ceilingDb - 10.0);
    const auto first = std::find_if(gains.begin(), gains.end(), [](double g) { return g < 1.0; });
    ASSERT_LT(std::distance(gains.begin(), first), 3);
    const int attackChunks = (int)(0.15 * rate / chunk);
    const double atAttack = *(first + attackChunks - 1);
    EXPECT_NEAR(atAttack, target + (1.0 - target) * std::exp(-1.0), 0.003);
    EXPECT_TRUE(std::is_sorted(gains.rbegin(), gains.rend()));
    EXPECT_NEAR(gains.back(), target, 0.002);
}

TEST(LoudnessMatch, LiftHasA1500msReleaseAndNeverExceedsX2p8)
{
    LoudnessRun r;
    double atRelease = 0.0, highest = 0.0;
    r.run(sineWithRms(dry), sineWithRms(dry * 0.1), 12.0, 1.0f, false, {}, {},
          [&](double t)
          {
              highest = std::max(highest, r.match.currentGain());
              if (std::abs(t - 1.5) < 1e-9)
                  atRelease = r.match.currentGain();
          });
    EXPECT_NEAR(atRelease, 2.8 - 1.8 * std::exp(-1.0), 0.01);
    EXPECT_LE(highest, 2.8);
    EXPECT_NEAR(highest, 2.8, 0.01);
}

TEST(LoudnessMatch, BypassGlidesGainBackToOne)
{
    LoudnessRun r;
    const auto d = sineWithRms(dry), loud = sineWithRms(dry * dbToGain(10.0));
    r.run(d, loud, 3.0);
    const double pulled = r.match.currentGain();
    ASSERT_LT(pulled, 0.5);

    r.run(d, loud, 1.5, 1.0f, true);
    EXPECT_NEAR(r.match.currentGain(), 1.0 - (1.0 - pulled) * std::exp(-1.0), 0.01);
    r.run(d, loud, 12.0, 1.0f, true);
    EXPECT_NEAR(r.match.currentGain(), 1.0, 0.001);
}

struct GuardCase
{
    std::string name;
    bool enabled, bypass;
    ToneMix mid, side;
    double sideHz;          // the side tone whose level is checked
    double minSideChangeDb; // the side tone's level change must lie in this range
    double maxSideChangeDb;
};

class LoudnessMatchStereoGuard : public testing::TestWithParam<GuardCase>
{
};

TEST_P(LoudnessMatchStereoGuard, SideIsShapedOnlyWhenGuarded)
{
    const auto& p = GetParam();
    LoudnessRun r(p.enabled);
    // Wet equal to dry keeps the loudness gain at 1, so only the guard can change the audio.
    r.run(p.mid, p.mid, 4.0, 1.0f, p.bypass, p.side, p.side);
    juce::AudioBuffer<float> in(2, 9600), out(2, 9600);
    for (int k = 0; k < 20; ++k)
    {
        r.run(p.mid, p.mid, (double)chunk / rate, 1.0f, p.bypass, p.side, p.side);
        for (int ch = 0; ch < 2; ++ch)
        {
            in.copyFrom(ch, k * chunk, r.wetIn, ch, 0, chunk);
            out.copyFrom(ch, k * chunk, r.wetOut, ch, 0, chunk);
        }
    }
    const double change =
        juce::Decibels::gainToDecibels(test::toneAmplitude(test::sideOf(out), 0, p.sideHz, rate) /
                                       test::toneAmplitude(test::sideOf(in), 0, p.sideHz, rate));
    EXPECT_GE(change, p.minSideChangeDb);
    EXPECT_LE(change, p.maxSideChangeDb);
    EXPECT_NEAR(test::rms(test::midOf(out), 0), test::rms(test::midOf(in), 0), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoudnessMatchStereoGuard,
    testing::Values(
        // A strong side under 120 Hz is made mono.
        GuardCase{"LowSideRemoved", true, false, {{1000.0, 0.1f}}, {{40.0, 0.15f}}, 40.0, -40.0, -8.0},
        // A side above 120 Hz that stays under the mid's energy passes.
        GuardCase{"ModestHighSideKept", true, false, {{1000.0, 0.2f}}, {{3000.0, 0.1f}}, 3000.0, -0.2, 0.2},
        // A side four times the mid's energy is held to 1.5 times it.
        GuardCase{"WideSideHeldTo1p5TimesMid",
                  true,
                  false,
                  {{1000.0, 0.05f}},
                  {{3000.0, 0.2f}},
                  3000.0,
                  10.0 * std::log10(1.5 / 16.0) - 0.5,
                  10.0 * std::log10(1.5 / 16.0) + 0.5},
        GuardCase{
            "DisabledLeavesLowSide", false, false, {{1000.0, 0.1f}}, {{40.0, 0.15f}}, 40.0, -0.001, 0.001},
        GuardCase{"BypassLeavesLowSide", true, true, {{1000.0, 0.1f}}, {{40.0, 0.15f}}, 40.0, -0.001, 0.001}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(LoudnessMatch, MonoWetPassesStereoGuardUnchanged)
{
    LoudnessRun r;
    juce::AudioBuffer<float> d(2, chunk), w(2, chunk), in(2, chunk);
    for (int k = 0; k < 200; ++k)
    {
        test::fillNoise(d, 0.3f, 17 + k);
        d.copyFrom(1, 0, d, 0, 0, chunk);
        w.makeCopyOf(d, true);
        r.match.trackDry(d, chunk);
        r.match.apply(w, chunk, 1.0f, false);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < chunk; ++i)
                ASSERT_EQ(w.getSample(ch, i), d.getSample(ch, i));
    }
}

TEST(LoudnessMatch, TrackAndApplyDoNotAllocate)
{
    LoudnessMatch match;
    match.prepare(44100.0);
    juce::AudioBuffer<float> dryBuf(2, chunk), wet(2, chunk), mono(1, chunk);
    test::fillNoise(dryBuf, 0.1f, 3);
    test::fillNoise(wet, 0.5f, 4);
    test::fillNoise(mono, 0.5f, 5);

    test::AllocationGuard guard;
    for (int k = 0; k < 8; ++k)
    {
        match.trackDry(dryBuf, chunk);
        match.apply(wet, chunk, 1.0f, k % 2 == 0);
        match.apply(mono, chunk, 0.5f, false);
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane

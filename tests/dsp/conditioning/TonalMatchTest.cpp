#include "processor/dsp/TonalMatch.h"
#include "support/AllocationGuard.h"
#include "support/ToneMix.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane
{
namespace
{
using test::ToneMix;

constexpr double rate = 48000.0;
constexpr int chunk = 512;
constexpr int tailLength = 24000; // the last half second, an exact number of periods of every test tone

// Drives a TonalMatch as the render does: the dry chunk is analysed, then the wet chunk corrected.
// Keeps the last half second of the wet input and of the corrected output.
struct TonalRun
{
    TonalRun() { match.prepare(rate); }

    void run(const ToneMix& dry, const ToneMix& wet, double seconds)
    {
        const auto chunks = (juce::int64)(seconds * rate / chunk);
        const juce::int64 tailStart = position + chunks * chunk - tailLength;
        wetIn.setSize(2, tailLength);
        wetOut.setSize(2, tailLength);
        juce::AudioBuffer<float> d(2, chunk), w(2, chunk), in(2, chunk);
        for (juce::int64 k = 0; k < chunks; ++k, position += chunk)
        {
            test::renderMono(d, dry, position, rate);
            test::renderMono(w, wet, position, rate);
            in.makeCopyOf(w, true);
            match.analyseDry(d, chunk, rate);
            match.apply(w, chunk);
            for (int i = 0; i < chunk; ++i)
                if (const auto at = position + i - tailStart; at >= 0)
                    for (int ch = 0; ch < 2; ++ch)
                    {
                        wetIn.setSample(ch, (int)at, in.getSample(ch, i));
                        wetOut.setSample(ch, (int)at, w.getSample(ch, i));
                    }
        }
    }

    // Output level of one tone relative to the wet input's, in dB.
    double changeDb(double hz) const
    {
        return juce::Decibels::gainToDecibels(test::toneAmplitude(wetOut, 0, hz, rate) /
                                              test::toneAmplitude(wetIn, 0, hz, rate));
    }

    TonalMatch match;
    juce::int64 position = 0;
    juce::AudioBuffer<float> wetIn, wetOut;
};

TEST(TonalMatch, WetEqualToDryKeepsFlatCorrectionsAndPassesAudioUnchanged)
{
    const ToneMix rich{{60.0, 0.2f}, {320.0, 0.1f}, {1000.0, 0.1f}, {6000.0, 0.05f}};
    TonalRun r;
    r.run(rich, rich, 6.0);
    const auto c = r.match.corrections();
    EXPECT_EQ(c.highDb, 0.0f);
    EXPECT_EQ(c.midDb, 0.0f);
    EXPECT_EQ(c.lowDb, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < tailLength; ++i)
            ASSERT_EQ(r.wetOut.getSample(ch, i), r.wetIn.getSample(ch, i));
}

struct SettleCase
{
    std::string name;
    ToneMix dry, wet;
    float highDb, midDb, lowDb; // settled corrections, within 0.3 dB
    double probeHz;             // a tone whose level the correction must move, 0 for none
    double minChangeDb, maxChangeDb;
};

class TonalMatchSettles : public testing::TestWithParam<SettleCase>
{
};

TEST_P(TonalMatchSettles, CorrectionsSettleWithinTheirClamps)
{
    const auto& p = GetParam();
    TonalRun r;
    r.run(p.dry, p.wet, 16.0);
    const auto c = r.match.corrections();
    EXPECT_NEAR(c.highDb, p.highDb, 0.3);
    EXPECT_NEAR(c.midDb, p.midDb, 0.3);
    EXPECT_NEAR(c.lowDb, p.lowDb, 0.3);
    EXPECT_GE(c.highDb, -8.0f);
    EXPECT_GE(c.midDb, -6.0f);
    EXPECT_LE(c.lowDb, 6.0f);
    if (p.probeHz > 0.0)
    {
        const double change = r.changeDb(p.probeHz);
        EXPECT_GE(change, p.minChangeDb);
        EXPECT_LE(change, p.maxChangeDb);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TonalMatchSettles,
    testing::Values(
        // Far brighter than the input: the high cut reaches its 8 dB limit; the body is left alone.
        // The parallel high-pass turns the correction into a shelf that deepens toward the top octave.
        SettleCase{"BrightWetCutToLimit",
                   {{200.0, 0.3f}, {12000.0, 0.01f}},
                   {{200.0, 0.3f}, {12000.0, 0.3f}},
                   -8.0f,
                   0.0f,
                   0.0f,
                   12000.0,
                   -8.0,
                   -2.5},
        SettleCase{"BodyOfBrightWetUntouched",
                   {{200.0, 0.3f}, {12000.0, 0.01f}},
                   {{200.0, 0.3f}, {12000.0, 0.3f}},
                   -8.0f,
                   0.0f,
                   0.0f,
                   200.0,
                   -0.3,
                   0.3},
        // Highs less than 4 dB above the input's share are accepted.
        SettleCase{"SlightlyBrighterWetAccepted",
                   {{200.0, 0.3f}, {6000.0, 0.1f}},
                   {{200.0, 0.3f}, {6000.0, 0.13f}},
                   0.0f,
                   0.0f,
                   0.0f,
                   6000.0,
                   -0.01,
                   0.01},
        // A wet whose highs sit at or below -22 dB of its total is never darkened, however much
        // brighter than a very dark input it is.
        SettleCase{"DarkWetHighsIgnored",
                   {{200.0, 0.3f}, {5000.0, 0.003f}},
                   {{200.0, 0.3f}, {5000.0, 0.02f}},
                   0.0f,
                   0.0f,
                   0.0f,
                   5000.0,
                   -0.01,
                   0.01},
        // More than 8 dB of extra low-mid share is cut, at most 6 dB (exactly that at the band's centre).
        SettleCase{"LowMidExcessCutToLimit",
                   {{5000.0, 0.3f}, {320.0, 0.01f}},
                   {{5000.0, 0.3f}, {320.0, 0.3f}},
                   0.0f,
                   -6.0f,
                   0.0f,
                   320.0,
                   -6.5,
                   -5.5},
        SettleCase{"ModestLowMidExcessAccepted",
                   {{1000.0, 0.3f}, {320.0, 0.02f}},
                   {{1000.0, 0.3f}, {320.0, 0.3f}},
                   0.0f,
                   0.0f,
                   0.0f,
                   320.0,
                   -0.01,
                   0.01},
        // Lost lows come back, at most 6 dB.
        SettleCase{"LostLowsRestoredToLimit",
                   {{60.0, 0.3f}, {1000.0, 0.1f}},
                   {{60.0, 0.003f}, {1000.0, 0.1f}},
                   0.0f,
                   0.0f,
                   6.0f,
                   60.0,
                   3.0,
                   7.0},
        // No lows come back when the input has none to speak of...
        SettleCase{"NoBoostWithoutRealDryLows",
                   {{1000.0, 0.3f}, {60.0, 0.01f}},
                   {{1000.0, 0.3f}},
                   0.0f,
                   0.0f,
                   0.0f,
                   0.0,
                   0.0,
                   0.0},
        // ...or when the wet is much darker than the input overall.
        SettleCase{"NoBoostForMuchDarkerWet",
                   {{60.0, 0.3f}, {6000.0, 0.1f}},
                   {{60.0, 0.01f}, {1000.0, 0.3f}, {6000.0, 0.001f}},
                   0.0f,
                   0.0f,
                   0.0f,
                   0.0,
                   0.0,
                   0.0}),
    [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(TonalMatch, SilentDryRelaxesCorrectionsToFlat)
{
    const ToneMix dry{{200.0, 0.3f}, {12000.0, 0.01f}}, bright{{200.0, 0.3f}, {12000.0, 0.3f}};
    TonalRun r;
    r.run(dry, bright, 16.0);
    ASSERT_LT(r.match.corrections().highDb, -7.0f);

    r.run(ToneMix{}, bright, 4.0);
    const auto c = r.match.corrections();
    EXPECT_NEAR(c.highDb, 0.0f, 0.01);
    EXPECT_NEAR(c.midDb, 0.0f, 0.01);
    EXPECT_NEAR(c.lowDb, 0.0f, 0.01);
    EXPECT_NEAR(r.changeDb(12000.0), 0.0, 0.05);
}

TEST(TonalMatch, PrepareClearsCorrections)
{
    TonalRun r;
    r.run({{200.0, 0.3f}, {6000.0, 0.01f}}, {{200.0, 0.3f}, {6000.0, 0.3f}}, 8.0);
    ASSERT_LT(r.match.corrections().highDb, -1.0f);
    r.match.prepare(rate);
    EXPECT_EQ(r.match.corrections().highDb, 0.0f);
}

TEST(TonalMatch, AnalyseAndApplyDoNotAllocate)
{
    TonalMatch match;
    match.prepare(44100.0);
    juce::AudioBuffer<float> dry(2, chunk), wet(2, chunk), mono(1, chunk);
    test::renderMono(dry, ToneMix{{100.0, 0.3f}}, 0, 44100.0);
    test::renderMono(wet, ToneMix{{100.0, 0.1f}, {7000.0, 0.3f}}, 0, 44100.0);
    mono.copyFrom(0, 0, wet, 0, 0, chunk);

    test::AllocationGuard guard;
    for (int k = 0; k < 8; ++k)
    {
        match.analyseDry(dry, chunk, 44100.0);
        match.apply(wet, chunk);
        match.apply(mono, chunk);
    }
    EXPECT_EQ(guard.allocations(), 0u);
}

} // namespace
} // namespace quorvane

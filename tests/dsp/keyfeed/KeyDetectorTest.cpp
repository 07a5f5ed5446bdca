#include "processor/dsp/KeyDetector.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

std::array<double, 12> rotated(const std::array<double, 12>& profile, int tonic)
{
    std::array<double, 12> chroma{};
    for (int k = 0; k < 12; ++k)
        chroma[(size_t)((tonic + k) % 12)] = profile[(size_t)k];
    return chroma;
}

// A chroma between C major's and A minor's profiles at which A minor scores `lead` above C major.
std::array<double, 12> blendWithLead(double lead)
{
    const auto cMajor = rotated(majorKeyProfile, 0);
    const auto aMinor = rotated(minorKeyProfile, 9);
    const auto at = [&](double a)
    {
        std::array<double, 12> c{};
        for (size_t k = 0; k < 12; ++k)
            c[k] = (1.0 - a) * cMajor[k] + a * aMinor[k];
        return c;
    };
    const auto leadAt = [&](double a)
    {
        const auto c = at(a);
        return keyProfileScore(c, minorKeyProfile, 9) - keyProfileScore(c, majorKeyProfile, 0);
    };
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 100; ++i)
        (leadAt((lo + hi) / 2) < lead ? lo : hi) = (lo + hi) / 2;
    return at((lo + hi) / 2);
}

TEST(KeyDetector, NamesAndTransposesKeys)
{
    const struct
    {
        int key;
        const char* name;
    } names[] = {{-1, "--"},    {-7, "--"},     {0, "C MAJ"}, {3, "Eb MAJ"},
                 {11, "B MAJ"}, {18, "F# MIN"}, {21, "A MIN"}};
    for (const auto& c : names)
        EXPECT_EQ(keyName(c.key), c.name) << c.key;

    const struct
    {
        int key, semitones, result;
    } shifts[] = {{21, 4, 13}, {0, -1, 11}, {-1, 5, -1}, {-1, 0, -1}, {12, -13, 23}, {11, 1, 0}, {5, 24, 5}};
    for (const auto& c : shifts)
        EXPECT_EQ(transposeKey(c.key, c.semitones), c.result) << c.key << " " << c.semitones;
}

TEST(KeyDetector, ProfileScoreIsThePearsonCorrelationAtTheTonic)
{
    for (int t = 0; t < 12; ++t)
    {
        EXPECT_NEAR(keyProfileScore(rotated(majorKeyProfile, t), majorKeyProfile, t), 1.0, 1e-9) << t;
        EXPECT_NEAR(keyProfileScore(rotated(minorKeyProfile, t), minorKeyProfile, t), 1.0, 1e-9) << t;
    }
    std::array<double, 12> flat{};
    flat.fill(0.5);
    EXPECT_EQ(keyProfileScore(flat, majorKeyProfile, 0), 0.0); // no deviation: 0, never NaN
    // Anti-correlated: the profile turned upside down.
    std::array<double, 12> inverted{};
    for (size_t k = 0; k < 12; ++k)
        inverted[k] = 10.0 - majorKeyProfile[k];
    EXPECT_NEAR(keyProfileScore(inverted, majorKeyProfile, 0), -1.0, 1e-9);
}

TEST(KeyDetector, MinorWinsNearTiesAndAShownKeyYieldsOnlyToAClearWinner)
{
    const struct
    {
        double minorLead; // A minor's score above C major's
        int shown;
        int expected;
    } cases[] = {
        {0.0, -1, 21},    // a tie with the relative minor gives the minor
        {-0.015, -1, 21}, // within the minor's bonus
        {-0.025, -1, 0},  // beyond it
        {0.03, 0, 0},     // a challenger 0.03 above the shown key is refused
        {0.05, 0, 21},    // 0.05 is taken
        {0.05, -1, 21},
    };
    for (const auto& c : cases)
    {
        KeyDetectorState state;
        state.chroma = blendWithLead(c.minorLead);
        state.analysedSeconds = 3.0;
        state.detectedKey = c.shown;
        decideKey(state);
        EXPECT_EQ(state.detectedKey.load(), c.expected) << c.minorLead << " over " << c.shown;
    }
}

// Feed samples straight into the FIFO as the audio thread does, by way of a 1:1 feed at 11,025 Hz.
void pushFeed(KeyDetectFeed& feed, const std::vector<float>& mono)
{
    juce::AudioBuffer<float> buffer(1, (int)mono.size());
    std::copy(mono.begin(), mono.end(), buffer.getWritePointer(0));
    feed.push(buffer, buffer.getNumSamples());
}

TEST(KeyDetector, EachHopTakesExactly2048SamplesAcrossTheFifoWrapWithoutAllocating)
{
    KeyDetectFeed feed;
    feed.prepare(11025.0); // decimation 1
    KeyDetectorState state;

    // Move the FIFO's read position close to its end, so a hop's samples come in two blocks.
    std::vector<float> filler(KeyDetectFeed::fifoSize - 1000, 0.0f);
    pushFeed(feed, filler);
    std::vector<float> sink(filler.size());
    feed.read(sink.data(), (int)sink.size());

    std::vector<float> ramp(2048 * 2 + 100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.1f * std::sin(0.07f * (float)i);
    pushFeed(feed, ramp);
    const int ready = feed.getNumReady();
    ASSERT_GE(ready, 4096);

    {
        test::AllocationGuard guard;
        runKeyDetection(state, feed);
        EXPECT_EQ(guard.allocations(), 0u);
    }
    EXPECT_EQ(feed.getNumReady(), ready - 4096); // whole hops only; the rest waits
    EXPECT_EQ(state.ringWritePos, 4096);
    // The ring holds the samples in order, the wrap of the FIFO included (the feed's filter shapes them).
    EXPECT_NE(state.ring[4095], 0.0f);
    EXPECT_EQ(state.ring[4096], 0.0f);
    EXPECT_NEAR(state.analysedSeconds, 2 * 2048 / 11025.0, 1e-12);
}

TEST(KeyDetector, SilentHopsClearTheProfileAfter22ButKeepTheKey)
{
    KeyDetectorState state;
    state.chroma.fill(1.0);
    state.analysedSeconds = 5.0;
    state.detectedKey = 7;
    for (int hop = 1; hop <= 23; ++hop)
    {
        analyseKeyHop(state, 11025.0);
        EXPECT_EQ(state.silentHops, hop);
        EXPECT_EQ(state.analysedSeconds, hop <= 22 ? 5.0 : 0.0) << hop;
    }
    EXPECT_EQ(state.chroma[3], 0.0);
    EXPECT_EQ(state.detectedKey.load(), 7);
}

} // namespace
} // namespace quorvane

/*
 * Drives SequencerClock with spans of musical position, measured in steps, and records which step
 * numbers it fires. A span includes its start and excludes its end, and step numbers wrap at 16.
 * Because the clock remembers its last step between calls, the tests feed it consecutive chunks,
 * jumps in both directions and unusable positions, and check that no boundary is fired twice or
 * lost.
 */
#include "processor/dsp/SequencerClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace quorvane
{
namespace
{

struct Fired
{
    int chunk;
    int step;
};

// Runs consecutive chunks of n samples from beat `ppq` with steps of `stepBeats`.
std::vector<Fired> run(SequencerClock& clock, double ppq, double bpm, double stepBeats, int chunks,
                       int n = 512, double rate = 44100.0)
{
    std::vector<Fired> fired;
    for (int c = 0; c < chunks; ++c)
    {
        // Samples to seconds to beats: 512 samples at 44.1 kHz and 120 BPM are about 0.0232 beats.
        // The same value then starts the next chunk, so there is no gap or overlap between chunks.
        const double end = ppq + n / rate * bpm / 60.0;
        clock.advance(ppq / stepBeats, end / stepBeats, [&](int step) { fired.push_back({c, step}); });
        ppq = end;
    }
    return fired;
}

TEST(SequencerClock, SixteenthsAt120FireEveryTenOrElevenChunks)
{
    SequencerClock clock;
    const auto fired = run(clock, 0.0, 120.0, 0.25, 1000);
    ASSERT_GT(fired.size(), 90u);
    EXPECT_EQ(fired[0].chunk, 0);
    for (size_t i = 1; i < fired.size(); ++i)
    {
        // A step of 5,512.5 samples is 10.77 chunks long, so the distance alternates between 10
        // and 11.
        const int gap = fired[i].chunk - fired[i - 1].chunk;
        EXPECT_TRUE(gap == 10 || gap == 11) << i << " gap " << gap;
        EXPECT_EQ(fired[i].step, (int)(i % 16));
    }
    // 5,512.5 samples a step: 1000 chunks of 512 hold 92.9 steps.
    EXPECT_EQ(fired.size(), 93u);
}

TEST(SequencerClock, StartingBetweenBoundariesWaitsForTheNextOne)
{
    SequencerClock clock;
    // Step 3 began before playback did and must not be fired late.
    const auto fired = run(clock, 3.5, 120.0, 1.0, 50);
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired[0].step, 4);
    EXPECT_EQ(fired[0].chunk, 21); // beat 4 is 11,025 samples later: chunk 21
}

TEST(SequencerClock, ABoundaryAtAChunkEdgeFiresOnceInTheChunkThatStartsOnIt)
{
    SequencerClock clock;
    std::vector<int> steps;
    // Ends exactly on boundary 1, which is left to the next call.
    clock.advance(0.5, 1.0, [&](int s) { steps.push_back(s); });
    EXPECT_TRUE(steps.empty());
    clock.advance(1.0, 1.5, [&](int s) { steps.push_back(s); });
    clock.advance(1.5 - 1e-12, 2.0, [&](int s) { steps.push_back(s); });
    EXPECT_EQ(steps, std::vector<int>{1});
}

TEST(SequencerClock, HostLoopBackResynchronisesAndFiresStepZero)
{
    SequencerClock clock;
    std::vector<int> steps;
    clock.advance(15.0, 15.9, [&](int s) { steps.push_back(s); });
    // Position falls from 15.9 to 0. A clock that only waited for steps above 15 would stay silent
    // here.
    clock.advance(0.0, 0.4, [&](int s) { steps.push_back(s); });
    EXPECT_EQ(steps, (std::vector<int>{15, 0}));
}

TEST(SequencerClock, OneLongChunkFiresEveryBoundaryInOrderAndNegativeBeatsWrap)
{
    SequencerClock clock;
    std::vector<int> steps;
    clock.advance(-3.0, 2.5, [&](int s) { steps.push_back(s); });
    EXPECT_EQ(steps, (std::vector<int>{13, 14, 15, 0, 1, 2}));
}

TEST(SequencerClock, FarJumpsAndUnusablePositionsNeitherStallNorPoisonTheClock)
{
    SequencerClock clock;
    std::vector<int> steps;
    clock.advance(0.0, 0.5, [&](int s) { steps.push_back(s); });
    // Doubles of this size still resolve halves, so the span holds exactly one boundary. The steps
    // skipped by the jump are not caught up, and as 4.0e15 is a multiple of 16, step 1 fires.
    clock.advance(4.0e15 + 0.5, 4.0e15 + 1.5, [&](int s) { steps.push_back(s); });
    EXPECT_EQ(steps, (std::vector<int>{0, (int)std::fmod(4.0e15 + 1.0, 16.0)}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    clock.resync();
    steps.clear();
    clock.advance(nan, nan, [&](int s) { steps.push_back(s); });
    clock.advance(inf, inf, [&](int s) { steps.push_back(s); });
    clock.advance(0.0, inf, [&](int s) { steps.push_back(s); });
    EXPECT_TRUE(steps.empty());
    // Fails if NaN or infinity had been stored as the last step, since neither compares below
    // zero.
    EXPECT_LT(clock.getLastStep(), 0.0);
    clock.advance(2.0, 2.5, [&](int s) { steps.push_back(s); });
    EXPECT_EQ(steps, std::vector<int>{2});

    // Where a step no longer changes the number, the chunk still ends.
    steps.clear();
    clock.resync();
    clock.advance(1.0e300, 1.0e300 * (1 + 1e-15), [&](int s) { steps.push_back(s); });
    EXPECT_LE(steps.size(), 3u);
}

} // namespace
} // namespace quorvane

#include "CubeViewFixture.h"

#include <cstdint>

namespace quorvane
{
namespace
{

using test::CubeViewRig;

// The flourish's generator written out: seed <- (seed * 0x5DEECE66D + 11) mod 2^48, m = (top 32 bits * 12)
// >> 32.
std::vector<int> flourishCodes(int moveCount)
{
    uint64_t seed = (uint64_t)((int64_t)moveCount * 7919) & 0xffffffffffffull;
    std::vector<int> codes;
    for (int i = 0; i < 4; ++i)
    {
        seed = (seed * 0x5DEECE66Dull + 11u) & 0xffffffffffffull;
        codes.push_back((int)(((uint64_t)(uint32_t)(seed >> 16) * 12u) >> 32));
    }
    return codes;
}

std::vector<Twist> twistsOf(const std::vector<int>& codes)
{
    std::vector<Twist> out;
    for (int c : codes)
        out.push_back(moveIndexToTwist(c));
    return out;
}

Twist twistOf(const TwistEvent& e)
{
    return {e.axis, e.layer, e.dir};
}

// Runs the view's queue to its end, each tick landing exactly where the running twist ends; returns the
// durations the twists played for.
std::vector<double> playOut(CubeViewRig& rig)
{
    std::vector<double> durations;
    rig.tick(rig.now);
    while (rig.view->isTwisting())
    {
        durations.push_back(rig.view->getTwistDuration());
        rig.tick(rig.view->getTwistStart() + rig.view->getTwistDuration() + 1e-9);
    }
    return durations;
}

TEST(CubeViewAnimation, LoneDragTwistPlaysSlowlyWithOvershoot)
{
    CubeViewRig rig;
    rig.pushTwist({0, 1, 1});
    rig.render();
    const auto expected = rig.processor().readSnapshot().cube;

    rig.tick(1000.0);
    ASSERT_TRUE(rig.view->isTwisting());
    EXPECT_FALSE(rig.view->isQuickTwist());
    EXPECT_DOUBLE_EQ(rig.view->getTwistDuration(), 0.26);
    EXPECT_EQ(rig.view->getMoveCount(), 1);

    // The overshoot easing passes beyond the quarter turn before settling on it.
    const double quarter = juce::MathConstants<double>::halfPi;
    rig.now = 1000.0 + 0.68 * 0.26;
    EXPECT_GT(rig.view->twistAngle(), quarter * 1.02);
    rig.now = 1000.0 + 0.26;
    EXPECT_NEAR(rig.view->twistAngle(), quarter, 1e-12);

    rig.tick(1000.0 + 0.2599);
    EXPECT_TRUE(rig.view->isTwisting());
    EXPECT_NE(rig.view->getCube(), expected);
    rig.tick(1000.0 + 0.2601);
    EXPECT_FALSE(rig.view->isTwisting());
    EXPECT_EQ(rig.view->getCube(), expected);
    EXPECT_DOUBLE_EQ(rig.view->twistAngle(), 0.0);
}

TEST(CubeViewAnimation, SingleFastTwistUsesTheSmoothEasing)
{
    CubeViewRig rig;
    rig.pushTwist({1, -1, -1});
    rig.render();
    playOut(rig);

    rig.push({ProcessorCommand::solve, 0, 1, 1, 0, 0}); // one fast undoing twist
    rig.render();
    rig.tick(2000.0);
    ASSERT_TRUE(rig.view->isTwisting());
    EXPECT_TRUE(rig.view->isQuickTwist());
    EXPECT_DOUBLE_EQ(rig.view->getTwistDuration(), 0.115 * 1.7);
    EXPECT_EQ(rig.view->getTwist(), (Twist{1, -1, 1}));

    // Smoothstep: half way is exactly half the turn, and it never goes beyond.
    rig.now = 2000.0 + 0.5 * 0.115 * 1.7;
    EXPECT_NEAR(rig.view->twistAngle(), juce::MathConstants<double>::pi / 4.0, 1e-9);
    rig.now = 2000.0 + 0.9 * 0.115 * 1.7;
    EXPECT_LT(rig.view->twistAngle(), juce::MathConstants<double>::halfPi);
}

TEST(CubeViewAnimation, SolveOfTwentyPlaysAsOneRun)
{
    CubeViewRig rig;
    for (int i = 0; i < 20; ++i)
        rig.pushTwist(moveIndexToTwist((i * 5) % 18));
    rig.render();
    rig.takeEvents(); // the view was not watching
    rig.view->snapTo(rig.processor().readSnapshot());

    rig.push({ProcessorCommand::solve, 0, 1, 1, 0, 0});
    rig.render();
    const auto durations = playOut(rig);

    std::vector<double> expected{0.085 * 1.7};
    expected.insert(expected.end(), 4, 0.085);  // 18 to 15 waiting
    expected.insert(expected.end(), 14, 0.115); // 14 to 1 waiting
    expected.push_back(0.115 * 1.9);            // the last
    ASSERT_EQ(durations.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_DOUBLE_EQ(durations[i], expected[i]) << "twist " << i;
    EXPECT_EQ(rig.view->getCube(), CubeState());
}

TEST(CubeViewAnimation, LateTickFinishesTheTwistAndStartsTheNextFiftyMillisecondsBack)
{
    CubeViewRig rig;
    rig.pushTwist({0, 1, 1});
    rig.pushTwist({2, 0, -1});
    rig.pushTwist({1, 1, 1});
    rig.render();

    rig.tick(1000.0);
    ASSERT_TRUE(rig.view->isTwisting());
    const double end = rig.view->getTwistStart() + rig.view->getTwistDuration();
    rig.tick(end + 0.3);
    ASSERT_TRUE(rig.view->isTwisting());
    EXPECT_EQ(rig.view->getTwist(), (Twist{2, 0, -1}));
    EXPECT_DOUBLE_EQ(rig.view->getTwistStart(), end + 0.3 - 0.05);
    EXPECT_EQ(rig.view->getPendingTwists().size(), 1u);
}

TEST(CubeViewAnimation, ChainedTwistStartsWhereThePreviousEnded)
{
    CubeViewRig rig;
    for (int i = 0; i < 5; ++i)
        rig.pushTwist({0, 1, 1});
    rig.render();
    rig.tick(1000.0);
    const double firstEnd = rig.view->getTwistStart() + rig.view->getTwistDuration();
    // Ticks less than 50 ms late start the chained twist exactly where the previous one ended.
    rig.tick(firstEnd + 0.049);
    EXPECT_DOUBLE_EQ(rig.view->getTwistStart(), firstEnd);
    const double secondEnd = firstEnd + rig.view->getTwistDuration();
    rig.tick(secondEnd + 0.04);
    EXPECT_DOUBLE_EQ(rig.view->getTwistStart(), secondEnd);
}

TEST(CubeViewAnimation, EventsAlreadyInTheSnapshotAreNotReplayed)
{
    CubeViewRig rig;
    rig.view.reset();
    // Twists made while no view was open leave their events in the processor's queue.
    for (int i = 0; i < 6; ++i)
        rig.pushTwist(moveIndexToTwist(i));
    rig.render();

    rig.view = std::make_unique<CubeView>(rig.processor());
    rig.view->clock = [&rig] { return rig.now; };
    EXPECT_EQ(rig.view->getMoveCount(), 6);
    EXPECT_EQ(rig.view->getCube(), rig.processor().readSnapshot().cube);
    rig.tick(1000.0);
    EXPECT_FALSE(rig.view->isTwisting());
    EXPECT_TRUE(rig.view->getPendingTwists().empty());

    // A new twist is animated as usual.
    rig.pushTwist({2, 1, 1});
    rig.render();
    rig.tick(1001.0);
    EXPECT_TRUE(rig.view->isTwisting());
    EXPECT_EQ(rig.view->getMoveCount(), 7);
}

TEST(CubeViewAnimation, PresetOnASolvedCubeGetsTheFlourishFirst)
{
    const std::vector<Twist> preset = twistsOf({0, 4, 9, 13, 2});
    std::vector<std::vector<TwistEvent>> queues;
    for (int run = 0; run < 2; ++run)
    {
        CubeViewRig rig;
        rig.view->animateHistory({}, preset, 42);
        const auto& q = rig.view->getPendingTwists();
        queues.emplace_back(q.begin(), q.end());
        ASSERT_EQ(q.size(), 13u);

        const auto flourish = twistsOf(flourishCodes(42));
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(twistOf(q[(size_t)i]), flourish[(size_t)i]);
            EXPECT_EQ(twistOf(q[(size_t)(7 - i)]), inverseTwist(flourish[(size_t)i]));
            EXPECT_NE(flourish[(size_t)i].layer, 0); // face turns only
        }
        for (size_t i = 0; i < preset.size(); ++i)
            EXPECT_EQ(twistOf(q[8 + i]), preset[i]);
        for (const auto& e : q)
        {
            EXPECT_EQ(e.serial, 42);
            EXPECT_TRUE(e.fast);
        }
        EXPECT_EQ(rig.view->getMoveCount(), 42);

        CubeState expected;
        for (const auto& t : preset)
            expected.twist(t);
        playOut(rig);
        EXPECT_EQ(rig.view->getCube(), expected);
    }
    // The same preset at the same move count wiggles the same way.
    for (size_t i = 0; i < queues[0].size(); ++i)
        EXPECT_EQ(twistOf(queues[0][i]), twistOf(queues[1][i]));
}

TEST(CubeViewAnimation, ShortPreviousHistoryIsUnwoundFirst)
{
    std::vector<Twist> previous;
    for (int i = 0; i < 24; ++i)
        previous.push_back(moveIndexToTwist((i * 7) % 18));
    const std::vector<Twist> preset = twistsOf({1, 3, 5});

    CubeViewRig rig;
    rig.view->animateHistory(previous, preset, 9);
    CubeState before;
    for (const auto& t : previous)
        before.twist(t);
    EXPECT_EQ(rig.view->getCube(), before); // shows the position before the preset at once
    const auto& q = rig.view->getPendingTwists();
    ASSERT_EQ(q.size(), 27u); // no flourish: 8 or more are queued
    for (size_t i = 0; i < previous.size(); ++i)
        EXPECT_EQ(twistOf(q[i]), inverseTwist(previous[previous.size() - 1 - i]));
    for (size_t i = 0; i < preset.size(); ++i)
        EXPECT_EQ(twistOf(q[24 + i]), preset[i]);
}

TEST(CubeViewAnimation, LongPreviousHistoryJumpsToSolved)
{
    std::vector<Twist> previous(25, Twist{0, 1, 1});
    std::vector<Twist> preset;
    for (int i = 0; i < 9; ++i)
        preset.push_back(moveIndexToTwist(i));

    CubeViewRig rig;
    rig.view->animateHistory(previous, preset, 3);
    EXPECT_EQ(rig.view->getCube(), CubeState());
    const auto& q = rig.view->getPendingTwists();
    ASSERT_EQ(q.size(), preset.size());
    for (size_t i = 0; i < preset.size(); ++i)
        EXPECT_EQ(twistOf(q[i]), preset[i]);
}

TEST(CubeViewAnimation, ReplayCommitsTheRunningTwistFirst)
{
    CubeViewRig rig;
    rig.pushTwist({0, 1, 1});
    rig.render();
    rig.tick(1000.0);
    ASSERT_TRUE(rig.view->isTwisting());
    rig.view->animateHistory(std::vector<Twist>(30, Twist{1, 1, 1}), {}, 5);
    EXPECT_FALSE(rig.view->isTwisting());
    EXPECT_TRUE(rig.view->getPendingTwists().empty()); // an empty preset gets no flourish
    EXPECT_EQ(rig.view->getCube(), CubeState());
}

TEST(CubeViewAnimation, SnapDropsTheRunningTwist)
{
    CubeViewRig rig;
    rig.pushTwist({0, 1, 1});
    rig.pushTwist({1, 1, 1});
    rig.render();
    rig.tick(1000.0);
    ASSERT_TRUE(rig.view->isTwisting());

    CubeSnapshot snapshot;
    snapshot.cube.twist({2, -1, 1});
    snapshot.moveCount = 77;
    rig.view->snapTo(snapshot);
    EXPECT_FALSE(rig.view->isTwisting());
    EXPECT_TRUE(rig.view->getPendingTwists().empty());
    EXPECT_EQ(rig.view->getCube(), snapshot.cube);
    EXPECT_EQ(rig.view->getMoveCount(), 77);
}

TEST(CubeViewAnimation, LostEventsEndOnTheCubeThatIsHeard)
{
    CubeViewRig rig;
    rig.view.reset();
    // A history longer than the event queue, made while no view watched.
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 500; ++i)
            rig.pushTwist(moveIndexToTwist((i * 7 + round) % 18));
        rig.render();
        rig.takeEvents();
    }
    rig.view = std::make_unique<CubeView>(rig.processor());
    rig.view->clock = [&rig] { return rig.now; };

    // SOLVE undoes 2,500 twists at once; only 2,048 of their events fit in the queue.
    rig.push({ProcessorCommand::solve, 0, 1, 1, 0, 0});
    rig.render();
    ASSERT_EQ(rig.processor().readSnapshot().cube, CubeState());

    int ticks = 0;
    const int limit = 5000;
    for (; ticks < limit && (rig.view->isTwisting() || !rig.view->getPendingTwists().empty() || ticks == 0);
         ++ticks)
        rig.tick(rig.now + 1.0);
    ASSERT_LT(ticks, limit);
    EXPECT_NE(rig.view->getCube(), CubeState()); // the animation alone misses 452 twists

    rig.tick(rig.now + 0.016);
    rig.tick(rig.now + 0.016);
    EXPECT_EQ(rig.view->getCube(), CubeState());
    EXPECT_EQ(rig.view->getMoveCount(), rig.processor().readSnapshot().moveCount);
}

TEST(CubeViewAnimation, IdleViewWaitsOneTickForEventsOnTheirWay)
{
    CubeViewRig rig;
    rig.tick(1000.0);
    // The snapshot is ahead, but its event is still queued: the next tick animates it instead of snapping.
    rig.pushTwist({0, -1, 1});
    rig.render();
    TwistEvent held[QuorvaneProcessor::maxTwistEventsPerPop];
    ASSERT_EQ(rig.processor().popTwistEvents(held), 1);
    rig.tick(1000.016); // sees the snapshot apart once
    EXPECT_NE(rig.view->getCube(), rig.processor().readSnapshot().cube);

    rig.pushTwist({1, 0, 1});
    rig.render();
    rig.tick(1000.032); // an event arrived: animate it, no snap
    EXPECT_TRUE(rig.view->isTwisting());
    EXPECT_EQ(rig.view->getTwist(), (Twist{1, 0, 1}));
}

} // namespace
} // namespace quorvane

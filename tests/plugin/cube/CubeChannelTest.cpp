/*
 * Exercises the path from a pushed command to what an editor sees. A command waits in a queue
 * until a block is rendered or the idle service finds audio stopped; its result then shows in a
 * snapshot and, if something turned, in twist events. Channel wraps one processor and gives the
 * tests these steps. A snapshot can be read again and again, but reading events removes them, so
 * tests drain them where a later count must start afresh. Expected positions come from a separate
 * CubeState, and expected effects from the derive functions.
 */
#include "processor/cube/CubeFxMapping.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/SeededTwistSequence.h"
#include "support/AllocationGuard.h"
#include "support/CubeMoves.h"
#include "support/FxConfigMatchers.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{

using test::sameConfig;

// Splits a move code into the axis, layer and direction that a twist command carries. For the
// outer faces used below, an even code is a plain turn and the next odd code its inverse: 0 is R
// and 1 is R′.
ProcessorCommand twistCommand(int code)
{
    const Twist t = moveIndexToTwist(code);
    return {ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0};
}

// Builds the commands whose input is in the two arguments: daily takes its seed in arg1, setLevel
// takes the bar in arg1 and the amount in arg2. Axis, layer and direction are only fillers here.
ProcessorCommand command(int type, int arg1 = 0, int arg2 = 0)
{
    return {type, 0, 1, 1, arg1, arg2};
}

// Drops the serial and the fast flag, so an event can be compared with a plain Twist or replayed
// on a CubeState.
Twist twistOf(const TwistEvent& e)
{
    return {e.axis, e.layer, e.dir};
}

// A space follows every name, the last one included, so an expected string must end in a space
// too.
std::string names(const std::vector<TwistEvent>& events)
{
    std::string out;
    for (const auto& e : events)
    {
        // The prime sign takes three bytes in UTF-8, so R′ needs five with its terminator.
        char name[8];
        twistName(twistOf(e), name);
        out += name;
        out += ' ';
    }
    return out;
}

::testing::AssertionResult sameSnapshot(const CubeSnapshot& a, const CubeSnapshot& b)
{
    // Returns at the first mismatch, so the failure message belongs to the earliest part that
    // differs.
    if (a.cube != b.cube)
        return ::testing::AssertionFailure() << "cubes differ";
    if (a.moveCount != b.moveCount || a.historyLength != b.historyLength ||
        std::strcmp(a.lastTwistName, b.lastTwistName) != 0)
        return ::testing::AssertionFailure() << "counts or names differ";
    if (auto r = sameConfig(a.cubeFxConfig, b.cubeFxConfig); !r)
        return r;
    if (auto r = sameConfig(a.modeLayerConfig, b.modeLayerConfig); !r)
        return r;
    return sameConfig(a.moreFxConfig, b.moreFxConfig);
}

// A prepared processor driven as a host and an editor would: commands in, blocks rendered, events out.
struct Channel
{
    // Harness and buffer get the same block size, so each render() is one full block. At 48 kHz
    // the default 512 samples last about 10.7 ms.
    explicit Channel(int blockSize = 512) : h(48000.0, blockSize), block(2, blockSize) {}

    void push(const ProcessorCommand& c) { h.processor->pushCommand(c); }
    void render()
    {
        // Without this, the output of the previous block would be fed back in as input.
        block.clear();
        h.process(block);
    }
    void run(const ProcessorCommand& c)
    {
        push(c);
        render();
    }
    CubeSnapshot snapshot() { return h.processor->readSnapshot(); }
    // Empties the event queue. One pop returns at most a batch, so it is repeated until it gives
    // 0. Calling this and ignoring the result discards the events so far.
    std::vector<TwistEvent> events()
    {
        std::vector<TwistEvent> all;
        TwistEvent batch[QuorvaneProcessor::maxTwistEventsPerPop];
        for (int n; (n = h.processor->popTwistEvents(batch)) > 0;)
        {
            EXPECT_LE(n, QuorvaneProcessor::maxTwistEventsPerPop);
            all.insert(all.end(), batch, batch + n);
        }
        return all;
    }

    test::ProcessorHarness h;
    juce::AudioBuffer<float> block;
};

// Compares neighbours and ignores direction, so R R and R R′ both fail while R L R passes. A list
// of zero or one event passes without a check.
void expectNoFaceTwiceInARow(const std::vector<TwistEvent>& events)
{
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_FALSE(events[i].axis == events[i - 1].axis && events[i].layer == events[i - 1].layer)
            << "twists " << i - 1 << " and " << i;
}

TEST(CubeChannel, QueueHoldsAtMost511CommandsAndDropsTheRest)
{
    Channel c;
    // 600 pushes meet room for 511, so the last 89 are lost. The single render below must then run
    // all that were kept.
    for (int i = 0; i < 600; ++i)
        c.push(twistCommand(i % 2 == 0 ? 0 : 4)); // R U R U ...
    EXPECT_EQ(c.snapshot().moveCount, 0) << "nothing runs before a block or the idle service";

    c.render();
    const auto s = c.snapshot();
    EXPECT_EQ(s.moveCount, 511);
    EXPECT_EQ(s.historyLength, 511);

    const auto events = c.events();
    ASSERT_EQ(events.size(), 511u);
    for (size_t i = 0; i < events.size(); ++i)
    {
        // Serials start at 1 and rise by one per twist. A twist sent by its own command is not
        // fast, unlike those of shuffle and solve.
        EXPECT_EQ(events[i].serial, (int)i + 1);
        EXPECT_FALSE(events[i].fast);
    }
    c.render();
    EXPECT_EQ(c.snapshot().moveCount, 511) << "the dropped commands never arrive";
}

TEST(CubeChannel, EventQueueHoldsAtMost2047EventsButTheCubeTurnsOn)
{
    Channel c;
    // Nothing drains the events during these loops, so 45 + 2,040 = 2,085 of them meet a queue
    // with room for 2,047.
    for (int i = 0; i < 3; ++i)
        c.run(command(ProcessorCommand::daily, i)); // 45 events
    for (int i = 0; i < 170; ++i)
        c.run(command(ProcessorCommand::shuffle)); // 2,040 more
    EXPECT_EQ(c.snapshot().moveCount, 45 + 170 * 12);
    const auto events = c.events();
    EXPECT_EQ(events.size(), 2047u);
    // The last serial kept equals the capacity, so the newest events are the ones dropped: 2048 to
    // 2085 are missing, although the cube made those twists.
    EXPECT_EQ(events.back().serial, 2047);
}

TEST(CubeChannel, UndoAfterShuffleTakesBackOnlyTheLastTwist)
{
    Channel c;
    c.run(command(ProcessorCommand::shuffle));
    const auto shuffled = c.events();
    ASSERT_EQ(shuffled.size(), 12u);
    expectNoFaceTwiceInARow(shuffled);
    for (const auto& e : shuffled)
    {
        EXPECT_TRUE(e.fast);
        EXPECT_NE(e.layer, 0) << "outer faces only";
    }
    EXPECT_EQ(c.snapshot().historyLength, 12);

    c.run(command(ProcessorCommand::undo));
    const auto undone = c.events();
    ASSERT_EQ(undone.size(), 1u);
    // Undo is itself a twist: it takes the next serial, 13, and raises moveCount, while the
    // history shrinks from 12 to 11.
    EXPECT_EQ(twistOf(undone[0]), inverseTwist(twistOf(shuffled.back())));
    EXPECT_FALSE(undone[0].fast);
    EXPECT_EQ(undone[0].serial, 13);

    // Replays the first 11 twists on a solved cube; the condition i + 1 < size leaves out the
    // twelfth, which was undone.
    CubeState expected;
    for (size_t i = 0; i + 1 < shuffled.size(); ++i)
        expected.twist(twistOf(shuffled[i]));
    const auto s = c.snapshot();
    EXPECT_EQ(s.cube, expected);
    EXPECT_EQ(s.historyLength, 11);
    EXPECT_EQ(s.moveCount, 13);
}

TEST(CubeChannel, SolveAfterShuffleUndoesEveryTwistInReverseOrder)
{
    Channel c;
    c.run(command(ProcessorCommand::shuffle));
    const auto shuffled = c.events();
    c.run(command(ProcessorCommand::solve));
    const auto solved = c.events();
    ASSERT_EQ(solved.size(), 12u);
    // Solve walks the history from its end: solved[0] is the inverse of shuffled[11], and
    // solved[11] that of shuffled[0].
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(twistOf(solved[i]), inverseTwist(twistOf(shuffled[11 - i])));
        EXPECT_TRUE(solved[i].fast);
    }
    const auto s = c.snapshot();
    EXPECT_EQ(s.cube, CubeState());
    EXPECT_EQ(s.historyLength, 0);
    // moveCount counts turns made, so 12 out and 12 back give 24 although the cube is solved
    // again.
    EXPECT_EQ(s.moveCount, 24);
    EXPECT_TRUE(sameConfig(s.cubeFxConfig, CubeFxConfig{}));
    EXPECT_STREQ(s.cubeFxConfig.code, "CLEAN");

    c.run(command(ProcessorCommand::undo)); // empty history: nothing turns
    EXPECT_TRUE(c.events().empty());
    EXPECT_EQ(c.snapshot().moveCount, 24);
}

TEST(CubeChannel, DailySeedAlwaysGivesTheSameTwistsAndPosition)
{
    // From solved, the date seed names one position.
    Channel a;
    a.run(command(ProcessorCommand::daily, 20240611));
    const auto events = a.events();
    ASSERT_EQ(events.size(), 15u);
    EXPECT_EQ(names(events), "L D B U R′ L D B′ L D L U′ L′ D′ L ");
    expectNoFaceTwiceInARow(events);
    const auto s = a.snapshot();
    // The same twists written as move codes, replayed apart from the processor: L D B U R′ is 2 6
    // 10 4 1.
    EXPECT_EQ(s.cube, test::cubeFromMoves("2 6 10 4 1 2 6 11 2 6 2 5 3 7 2"));
    EXPECT_STREQ(s.lastTwistName, "L");
    EXPECT_EQ(s.historyLength, 15);

    // From another start, two processors given the same seed twist alike; the twists add to the position.
    Channel b, c2;
    for (auto* ch : {&b, &c2})
    {
        // The event of this first twist is thrown away below, so eb and ec hold just the 15 daily
        // twists. The twist itself stays in the history, which is why its length is 1 + 15 = 16.
        ch->run(twistCommand(0));
        ch->events();
        ch->run(command(ProcessorCommand::daily, -7));
    }
    const auto eb = b.events(), ec = c2.events();
    ASSERT_EQ(eb.size(), 15u);
    EXPECT_EQ(names(eb), names(ec));
    EXPECT_TRUE(sameSnapshot(b.snapshot(), c2.snapshot()));
    EXPECT_EQ(b.snapshot().historyLength, 16);
    expectNoFaceTwiceInARow(eb);

    // The seed reaches the generator unchanged, even when negative, so a sequence made from -7
    // must give the same twists one by one.
    SeededTwistSequence reference(-7);
    for (const auto& e : eb)
        EXPECT_EQ(twistOf(e), reference.next());
}

TEST(CubeChannel, ShuffleSequencesNeverTurnAFaceTwiceInARow)
{
    Channel c;
    std::vector<std::vector<TwistEvent>> sequences;
    // Events are drained after each shuffle, so the rule is checked within a shuffle and not
    // across the border between two.
    for (int i = 0; i < 40; ++i)
    {
        c.run(command(ProcessorCommand::shuffle));
        sequences.push_back(c.events());
        ASSERT_EQ(sequences.back().size(), 12u);
        expectNoFaceTwiceInARow(sequences.back());
    }
    EXPECT_NE(names(sequences[0]), names(sequences[1])) << "each shuffle draws a fresh seed";
}

TEST(CubeChannel, LevelCommandsEditTheEngineCopiesUntilTheNextTwist)
{
    Channel c;
    c.h.set("fxMode", 1); // CHAOS: the derived switches pass ungated
    c.run(twistCommand(0));
    const auto before = c.snapshot();
    const std::string positionCode = before.cubeFxConfig.code;
    ASSERT_NE(positionCode, "CLEAN");

    // Level 0 switches the slot off but stores an amount of 1, and 150 further down is cut to 100.
    // An edit of this bar also replaces the code of the position with CUSTOM.
    c.run(command(ProcessorCommand::setLevel, 3, 0));
    auto s = c.snapshot();
    EXPECT_FALSE(s.cubeFxConfig.slots[fxPressure].on);
    EXPECT_EQ(s.cubeFxConfig.slots[fxPressure].amount, 1);
    EXPECT_STREQ(s.cubeFxConfig.code, "CUSTOM");
    EXPECT_EQ(s.cube, before.cube) << "a level edit does not touch the cube";
    EXPECT_EQ(s.moveCount, before.moveCount);

    c.run(command(ProcessorCommand::setLevel, 3, 150));
    s = c.snapshot();
    EXPECT_TRUE(s.cubeFxConfig.slots[fxPressure].on);
    EXPECT_EQ(s.cubeFxConfig.slots[fxPressure].amount, 100);

    // A MORE FX bar leaves the position code alone.
    Channel m;
    // No mode is set on m, yet its code can be compared with one taken in CHAOS, because the mode
    // gates the switches and not the code.
    m.run(twistCommand(0));
    m.run(command(ProcessorCommand::setLevel, 100, 40));
    s = m.snapshot();
    EXPECT_TRUE(s.moreFxConfig.slots[mfxPump].on);
    EXPECT_EQ(s.moreFxConfig.slots[mfxPump].amount, 40);
    EXPECT_EQ(std::string(s.cubeFxConfig.code), positionCode);

    // Bars outside 0..9 and 100..118 change nothing, and recompute nothing either.
    const auto edited = m.snapshot();
    // A recompute would wipe out the edited amount of 40, so equal snapshots show that neither an
    // edit nor a recompute took place.
    for (const int bar : {-1, 10, 99, 119, 1000})
        m.run(command(ProcessorCommand::setLevel, bar, 77));
    EXPECT_TRUE(sameSnapshot(m.snapshot(), edited));

    // The next twist derives everything afresh.
    m.run(twistCommand(1));
    // The R′ before this brought the cube back to solved, and R now leads to the earlier position,
    // so its code must be positionCode again.
    m.run(twistCommand(0));
    s = m.snapshot();
    EXPECT_TRUE(sameConfig(s.moreFxConfig, deriveMoreFxConfig(s.cube)));
    EXPECT_EQ(std::string(s.cubeFxConfig.code), positionCode);
}

TEST(CubeChannel, UnknownCommandTypesOnlyRecompute)
{
    Channel c;
    c.run(twistCommand(4));
    c.run(command(ProcessorCommand::setLevel, 100, 41));
    // Proves that the edit is in place first; otherwise the last check would pass even if the
    // unknown types did nothing.
    ASSERT_FALSE(sameConfig(c.snapshot().moreFxConfig, deriveMoreFxConfig(c.snapshot().cube)));
    c.run(command(9));
    c.run(command(-3));
    const auto s = c.snapshot();
    EXPECT_EQ(s.moveCount, 1);
    EXPECT_TRUE(sameConfig(s.moreFxConfig, deriveMoreFxConfig(s.cube))) << "the edit is replaced";
}

TEST(CubeChannel, RecomputeGatesTheTenEffectsByModeExceptInChaos)
{
    Channel c;
    // One seeded position serves all nine modes, so differences between the snapshots come from
    // the mode alone.
    c.run(command(ProcessorCommand::daily, 99));
    const CubeState cube = c.snapshot().cube;
    const auto derived = deriveCubeFxConfig(cube);

    for (int mode = 0; mode <= 8; ++mode)
    {
        SCOPED_TRACE(mode);
        // No command is pushed after this: the next block must notice the new mode by itself and
        // recompute.
        c.h.set("fxMode", mode);
        c.render();
        EXPECT_EQ(c.h.processor->getEngineMode(), mode);
        const auto s = c.snapshot();
        const auto layer = deriveModeLayerConfig(cube, mode);
        EXPECT_TRUE(sameConfig(s.modeLayerConfig, layer));
        EXPECT_TRUE(sameConfig(s.moreFxConfig, deriveMoreFxConfig(cube))) << "derived in every mode";
        for (int i = 0; i < numCubeFxEffects; ++i)
        {
            // Mode 1 takes the derived switch as it is, while the others also need allowFx. A
            // switch derived as off stays off in every mode, and gating leaves the amount as
            // derived.
            const bool expectedOn = derived.slots[i].on && (mode == 1 || layer.allowFx[i]);
            EXPECT_EQ(s.cubeFxConfig.slots[i].on, expectedOn) << cubeFxEffectNames[i];
            EXPECT_EQ(s.cubeFxConfig.slots[i].amount, derived.slots[i].amount);
        }
        EXPECT_STREQ(s.cubeFxConfig.code, derived.code);
    }
}

TEST(CubeChannel, ThreeProcessorsFedTheSameCommandsShowTheSameSnapshots)
{
    const ProcessorCommand script[] = {twistCommand(0),
                                       twistCommand(13),
                                       command(ProcessorCommand::daily, 20260101),
                                       command(ProcessorCommand::undo),
                                       command(ProcessorCommand::setLevel, 6, 33),
                                       command(ProcessorCommand::setLevel, 118, 90),
                                       twistCommand(17),
                                       command(ProcessorCommand::solve),
                                       twistCommand(9)};
    Channel a, b, c;
    // Adds up the events taken from a. As a is drained after each command, the sum must match
    // moveCount, with undo and solve counted as turns too.
    int moves = 0;
    for (const auto& cmd : script)
    {
        for (auto* ch : {&a, &b, &c})
            ch->run(cmd);
        const auto sa = a.snapshot();
        EXPECT_TRUE(sameSnapshot(sa, b.snapshot()));
        EXPECT_TRUE(sameSnapshot(sa, c.snapshot()));
        const auto events = a.events();
        moves += (int)events.size();
        EXPECT_EQ(sa.moveCount, moves);
        // Level edits turn nothing, so after them there is no last event to compare the name with.
        if (!events.empty())
        {
            char name[8];
            twistName(twistOf(events.back()), name);
            EXPECT_STREQ(sa.lastTwistName, name);
        }
    }
    const auto s = a.snapshot();
    // Solve emptied the history just before the final command, so only the twist with code 9 is in
    // it.
    EXPECT_EQ(s.historyLength, 1);
    EXPECT_STREQ(s.lastTwistName, "F′");
    EXPECT_EQ(s.cube, test::cubeFromMoves("9"));
}

TEST(CubeChannel, IdleServiceRunsCommandsOnlyWhenAudioHasStopped)
{
    Channel c;
    auto& p = *c.h.processor;

    // Prepared but never processed: counts as stopped long ago.
    c.push(twistCommand(0));
    p.serviceCommandsWhenIdle();
    EXPECT_EQ(c.snapshot().moveCount, 1);
    EXPECT_EQ(c.events().size(), 1u);
    // The service must leave the suspension as it found it: off here, on in the last case below.
    EXPECT_FALSE(p.isSuspended());

    // Audio runs: the service leaves the command to the next block.
    c.render();
    c.push(twistCommand(4));
    // This has to come within 150 ms of the render above. Slow work added in between would make
    // audio count as stopped, and the twist would run here.
    p.serviceCommandsWhenIdle();
    EXPECT_EQ(c.snapshot().moveCount, 1);
    c.render();
    EXPECT_EQ(c.snapshot().moveCount, 2);

    // Audio stopped for more than 150 ms: one tick applies the twist and a mode change.
    std::this_thread::sleep_for(std::chrono::milliseconds(170));
    c.push(twistCommand(8));
    c.h.set("fxMode", 8);
    p.serviceCommandsWhenIdle();
    const auto s = c.snapshot();
    EXPECT_EQ(s.moveCount, 3);
    EXPECT_EQ(p.getEngineMode(), 8);
    EXPECT_TRUE(sameConfig(s.moreFxConfig, deriveMoreFxConfig(s.cube)));
    EXPECT_FALSE(p.isSuspended());

    // A suspension made elsewhere stays in place.
    p.suspendProcessing(true);
    c.push(twistCommand(0));
    p.serviceCommandsWhenIdle();
    // Only the suspension is checked, not whether the queued twist ran.
    EXPECT_TRUE(p.isSuspended());
    p.suspendProcessing(false);
}

// The gap that counts as idle grows with the host's block: a host rendering 16,384-sample blocks is running,
// not stopped, while it works on the next one.
TEST(CubeChannel, IdleMeansNoBlockForThreeBlockLengths)
{
    struct Case
    {
        int blockSize;
        int gapMs;
        bool idle;
    };
    // At 48 kHz a block of 16,384 samples lasts about 341 ms and three last about 1,024 ms, so
    // gaps of 170 and 700 ms count as running and 1,100 ms as idle. Three blocks of 512 samples
    // are only 32 ms; there the 150 ms limit decides, and 170 ms exceeds it.
    const Case cases[] = {{512, 170, true}, {16384, 170, false}, {16384, 700, false}, {16384, 1100, true}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.blockSize << " samples, " << k.gapMs << " ms");
        // A new processor for each case keeps queued twists and earlier block times from carrying
        // over.
        Channel c(k.blockSize);
        auto& p = *c.h.processor;
        c.render();
        c.push(twistCommand(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(k.gapMs));
        p.serviceCommandsWhenIdle();
        EXPECT_EQ(c.snapshot().moveCount, k.idle ? 1 : 0);
        EXPECT_FALSE(p.isSuspended());
    }
}

// A publication skipped on a busy lock must still reach the editor when nothing else changes afterwards.
TEST(CubeChannel, SkippedPublicationIsRetriedOnTheNextBlock)
{
    Channel c;
    c.run(twistCommand(0));
    auto& lock = test::ProcessorProbe::snapshotLock(*c.h.processor);

    // While the test holds the lock, the block can run the edit but cannot publish it.
    ASSERT_TRUE(lock.tryLock());
    c.run(command(ProcessorCommand::setLevel, 0, 64)); // the chunk changed something, but the lock is busy
    lock.unlock();
    // The edit has run by now, but the editor's copy still shows the old amount.
    EXPECT_NE(c.snapshot().cubeFxConfig.slots[0].amount, 64);

    c.render(); // no new command, no new twist
    EXPECT_EQ(c.snapshot().cubeFxConfig.slots[0].amount, 64);
}

TEST(CubeChannel, CommandsAndSnapshotsInsideProcessBlockAllocateNothing)
{
    Channel c;
    // Renders once before counting, so one-time work in the first block is left out.
    c.render();
    const ProcessorCommand all[] = {twistCommand(0),
                                    twistCommand(15),
                                    command(ProcessorCommand::undo),
                                    command(ProcessorCommand::shuffle),
                                    command(ProcessorCommand::setLevel, 2, 80),
                                    command(ProcessorCommand::setLevel, 105, 20),
                                    command(ProcessorCommand::daily, 12345),
                                    command(ProcessorCommand::solve),
                                    command(42)};
    for (int round = 0; round < 3; ++round)
        for (const auto& cmd : all)
        {
            c.push(cmd);
            // The second copy makes one block run two commands. For solve, it also covers an empty
            // history, since the first copy has just undone everything.
            c.push(cmd);
            c.block.clear();
            juce::MidiBuffer midi;
            // Created after the pushes, the clearing and the MIDI buffer, so the count covers
            // processBlock alone.
            const test::AllocationGuard guard;
            c.h.processor->processBlock(c.block, midi);
            EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << "command type " << cmd.type;
        }
    EXPECT_GT(c.snapshot().moveCount, 0);
}

// The editor pushes commands, reads snapshots and takes events on its thread while the audio thread renders.
// Every snapshot must be whole: its cube is the position after exactly its move count of twists.
TEST(CubeChannel, QueueAndSnapshotAreSafeBetweenEditorAndAudioThreads)
{
    // A burst must stay within the 511 commands the queue holds: after a dropped command, the wait
    // below would never end.
    constexpr int total = 2000, burst = 100;
    // positions[n] is the cube after n twists, with the solved cube at 0, so the moveCount of a
    // snapshot picks the cube it must show.
    std::vector<CubeState> positions(1, CubeState());
    std::vector<ProcessorCommand> commands;
    for (int i = 0; i < total; ++i)
    {
        // As 7 and 18 share no factor, each run of 18 uses every code once, and i / 18 shifts the
        // next run by one: i = 0, 1, 2 give 0, 7, 14, and i = 18 gives 1.
        const int code = (i * 7 + i / 18) % 18;
        commands.push_back(twistCommand(code));
        positions.push_back(positions.back());
        positions.back().twist(moveIndexToTwist(code));
    }

    Channel c(256);
    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            // These buffers belong to the audio thread, so the two threads share only the
            // processor and the stop flag.
            juce::AudioBuffer<float> block(2, 256);
            juce::MidiBuffer midi;
            while (!stop.load())
            {
                block.clear();
                c.h.processor->processBlock(block, midi);
            }
        });

    int pushed = 0, lastSerial = 0;
    bool whole = true, ordered = true;
    while (pushed < total)
    {
        for (int i = 0; i < burst; ++i)
            c.h.processor->pushCommand(commands[(size_t)pushed++]);
        for (;;)
        {
            const auto s = c.h.processor->readSnapshot();
            // The range checks come first, so a bad count ends the chain before it can index
            // positions. Only twists are pushed, so history length and move count must agree.
            whole = whole && s.moveCount >= 0 && s.moveCount <= total && s.historyLength == s.moveCount &&
                    s.cube == positions[(size_t)s.moveCount];
            TwistEvent batch[QuorvaneProcessor::maxTwistEventsPerPop];
            for (int n; (n = c.h.processor->popTwistEvents(batch)) > 0;)
                for (int i = 0; i < n; ++i)
                {
                    // Serial n + 1 belongs to command n, so lastSerial, until it is updated below,
                    // is the index to put into the code formula.
                    ordered = ordered && batch[i].serial == lastSerial + 1 &&
                              twistOf(batch[i]) == moveIndexToTwist((lastSerial * 7 + lastSerial / 18) % 18);
                    lastSerial = batch[i].serial;
                }
            // Snapshot and events may catch up at different moments; the next burst waits for
            // both.
            if (s.moveCount == pushed && lastSerial == pushed)
                break;
            std::this_thread::yield();
        }
    }
    stop.store(true);
    // The thread uses the processor inside c, so it must end before c is destroyed.
    audio.join();

    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(lastSerial, total);
    EXPECT_EQ(c.snapshot().cube, positions.back());
}

} // namespace
} // namespace quorvane

#include "processor/ProcessorCommand.h"
#include "processor/cube/CubeState.h"
#include "processor/cube/MoveCodes.h"
#include "support/AllocationGuard.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// VOCAL CHAIN with A/B dry held: the sequencer and the cube channel run, the effects stay out of the way.
void quietFrame(ProcessorHarness& h)
{
    h.set("fxMode", 7);
    h.set("dry", 1);
}

void sixteenthsAt(ProcessorHarness& h, double bpm)
{
    h.playHead.bpm = bpm;
    h.playHead.ppq = 0.0;
    h.playHead.playing = true;
    h.set("seqRun", 1);
    h.set("seqRate", 2);
    for (size_t i = 0; i < 16; ++i)
        h.processor->setStepOnMessageThread(i, (int)(i % 12)); // a twist on every step
}

int drainEvents(QuorvaneProcessor& p)
{
    TwistEvent events[QuorvaneProcessor::maxTwistEventsPerPop];
    int total = 0;
    for (int n = p.popTwistEvents(events); n > 0; n = p.popTwistEvents(events))
        total += n;
    return total;
}

// Twenty minutes of sixteenths at 140 BPM record 11,200 moves, far past the room the history starts with:
// the message thread keeps room ahead while the render records every move without allocating.
TEST(MoveHistory, TwentyMinutesOfSequencerStepsRecordWithoutAllocating)
{
    constexpr double rate = 48000.0;
    constexpr int block = 4096;
    ProcessorHarness h(rate, block);
    quietFrame(h);
    sixteenthsAt(h, 140.0);

    juce::AudioBuffer<float> buffer(2, block);
    const int blocks = (int)(20.0 * 60.0 * rate / block);
    const int blocksPerMinute = (int)(60.0 * rate / block);
    std::size_t allocations = 0;
    for (int i = 0; i < blocks; ++i)
    {
        buffer.clear();
        {
            const test::AllocationGuard guard;
            h.process(buffer);
            allocations += guard.allocationsOnThisThread();
        }
        drainEvents(*h.processor);
        if (i % blocksPerMinute == 0) // the message thread gets a turn once a simulated minute
            test::pumpMessagesFor(2 * MoveHistoryKeeper::intervalMs);
    }
    EXPECT_EQ(allocations, 0u);

    const int expectedSteps = (int)(blocks * (double)block / rate * 140.0 / 60.0 * 4.0);
    const auto snapshot = h.processor->readSnapshot();
    EXPECT_NEAR(snapshot.historyLength, expectedSteps, 1);
    EXPECT_GT(snapshot.historyLength, 11000);

    // Every recorded move is in the saved state.
    juce::MemoryBlock state;
    h.processor->getStateInformation(state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(juce::StringArray::fromTokens(xml->getStringAttribute("moves"), " ", "").size(),
              snapshot.historyLength);
}

// SOLVE of a long history: the cube is solved after one chunk, the view gets at most a queue of undo
// events, and UNDO afterwards has nothing left to undo.
TEST(MoveHistory, SolveOfFiftyThousandMovesFinishesInOneChunk)
{
    ProcessorHarness h(48000.0, 512);
    quietFrame(h);
    juce::String moves;
    for (int i = 0; i < 50000; ++i)
        moves << ((i * 7) % 18) << ' ';
    {
        juce::ValueTree state = h.processor->getParameterTree().copyState();
        state.setProperty("moves", moves.trim(), nullptr);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(*state.createXml(), block);
        h.processor->setStateInformation(block.getData(), (int)block.getSize());
    }
    ASSERT_EQ(h.processor->readSnapshot().historyLength, 50000);
    ASSERT_NE(h.processor->readSnapshot().cube, CubeState{});

    ProcessorCommand solve;
    solve.type = ProcessorCommand::solve;
    h.processor->pushCommand(solve);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    h.process(buffer);

    const auto snapshot = h.processor->readSnapshot();
    EXPECT_EQ(snapshot.cube, CubeState{});
    EXPECT_EQ(snapshot.historyLength, 0);
    const int events = drainEvents(*h.processor);
    EXPECT_GT(events, 0);
    EXPECT_LT(events, QuorvaneProcessor::eventQueueSize);

    ProcessorCommand undo;
    undo.type = ProcessorCommand::undo;
    h.processor->pushCommand(undo);
    h.process(buffer);
    EXPECT_EQ(h.processor->readSnapshot().cube, CubeState{});
}

// Moves made while the message thread reads the history are kept, in order, and UNDO still undoes the
// newest one.
TEST(MoveHistory, MovesRecordedDuringAReadAreKeptInOrder)
{
    MoveHistory history;
    const Twist a{0, 1, 1}, b{1, -1, -1}, c{2, 0, 1};
    history.record(a);

    std::atomic<bool> reading{false}, release{false};
    std::vector<Twist> seen;
    // A reader copying in a loop holds the lock much of the time, as state saves would.
    std::thread reader(
        [&]
        {
            reading = true;
            while (!release)
                seen = history.copy();
        });
    while (!reading)
        std::this_thread::yield();
    for (int i = 0; i < 2000; ++i)
    {
        history.record(b);
        Twist last;
        while (history.popLast(last) == MoveHistory::Pop::busy)
            std::this_thread::yield();
        EXPECT_EQ(last, b);
    }
    history.record(c);
    release = true;
    reader.join();

    Twist last;
    ASSERT_EQ(history.popLast(last), MoveHistory::Pop::took);
    EXPECT_EQ(last, c);
    ASSERT_EQ(history.popLast(last), MoveHistory::Pop::took);
    EXPECT_EQ(last, a);
    EXPECT_EQ(history.popLast(last), MoveHistory::Pop::empty);
    EXPECT_EQ(history.dropped(), 0u);
}

} // namespace
} // namespace quorvane

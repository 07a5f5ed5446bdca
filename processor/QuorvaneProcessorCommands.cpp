#include "QuorvaneProcessor.h"

#include "processor/ProcessingSuspension.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/SeededTwistSequence.h"

#include <algorithm>

// The cube channel: commands from the editor, twists and their events, and the snapshot.
namespace quorvane
{

namespace
{
constexpr int shuffleTwists = 12;
constexpr int dailyTwists = 15;
constexpr uint32_t idleServiceMs = 150;
constexpr uint32_t idleBlockFactor = 3;
} // namespace

void QuorvaneProcessor::pushCommand(const ProcessorCommand& command) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandQueue.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return; // full: the command is dropped
    commandSlots[(size_t)(size1 > 0 ? start1 : start2)] = command;
    commandQueue.finishedWrite(1);
}

bool QuorvaneProcessor::executeWaitingCommands() noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    commandQueue.prepareToRead(commandQueue.getNumReady(), start1, size1, start2, size2);
    int done = 0;
    // A command that needs the history while the message thread reads it waits, with those behind it, for
    // the next chunk.
    for (; done < size1 + size2; ++done)
        if (!executeCommand(commandSlots[(size_t)(done < size1 ? start1 + done : start2 + done - size1)]))
            break;
    commandQueue.finishedRead(done);
    return done > 0;
}

bool QuorvaneProcessor::executeCommand(const ProcessorCommand& command) noexcept
{
    switch (command.type)
    {
    case ProcessorCommand::twist:
        applyTwist({command.axis, command.layer, command.dir}, true, false);
        break;
    case ProcessorCommand::undo:
    {
        Twist last;
        const auto popped = moveHistory.popLast(last);
        if (popped == MoveHistory::Pop::busy)
            return false;
        if (popped == MoveHistory::Pop::took)
            applyTwist(inverseTwist(last), false, false);
        break;
    }
    case ProcessorCommand::solve:
        if (!solve())
            return false;
        break;
    case ProcessorCommand::shuffle:
        applySeededTwists(random.nextInt64(), shuffleTwists);
        break;
    case ProcessorCommand::setLevel:
        setEffectLevel(command.arg1, command.arg2);
        return true; // edits the engines' copies; the position is unchanged
    case ProcessorCommand::daily:
        applySeededTwists((int64_t)command.arg1, dailyTwists);
        break;
    default:
        break;
    }
    recomputeFx();
    return true;
}

// Undoes the newest moves one by one while the view can still be told of each, then sets the cube to solved
// at once: the work stays bounded however long the history, and a view that missed the rest of the moves
// snaps to the published cube.
bool QuorvaneProcessor::solve() noexcept
{
    const auto room = (std::size_t)std::max(eventQueue.getFreeSpace(), 0);
    const bool drained = moveHistory.drainNewestFirst(room, [this](const Twist& last)
                                                      { applyTwist(inverseTwist(last), false, true); });
    if (!drained)
        return false;
    if (cube != CubeState{})
    {
        cube.reset();
        ++moveCount;
    }
    return true;
}

void QuorvaneProcessor::applyTwist(const Twist& twist, bool record, bool fast) noexcept
{
    cube.twist(twist);
    if (record)
        moveHistory.record(twist);
    twistName(twist, lastTwistName);
    ++moveCount;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    eventQueue.prepareToWrite(1, start1, size1, start2, size2);
    if (size1 + size2 == 0)
        return; // the editor follows through the snapshot instead
    eventSlots[(size_t)(size1 > 0 ? start1 : start2)] = {twist.axis, twist.layer, twist.dir, moveCount, fast};
    eventQueue.finishedWrite(1);
}

void QuorvaneProcessor::applySeededTwists(int64_t seed, int count) noexcept
{
    SeededTwistSequence twists(seed);
    for (int i = 0; i < count; ++i)
        applyTwist(twists.next(), true, true);
}

void QuorvaneProcessor::setEffectLevel(int bar, int level) noexcept
{
    const int value = juce::jlimit(0, 100, level);
    const FxSlot slot{value > 0, std::max(value, 1)};
    if (bar >= 0 && bar < numCubeFxEffects)
    {
        auto& cfg = cubeFxEngine.getConfig();
        cfg.slots[bar] = slot;
        std::memcpy(cfg.code, "CUSTOM", sizeof("CUSTOM"));
    }
    else if (bar >= 100 && bar < 100 + numMoreFxEffects)
        moreFxEngine.getConfig().slots[bar - 100] = slot;
}

int QuorvaneProcessor::popTwistEvents(TwistEvent (&out)[maxTwistEventsPerPop]) noexcept
{
    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    eventQueue.prepareToRead(maxTwistEventsPerPop, start1, size1, start2, size2);
    for (int i = 0; i < size1; ++i)
        out[i] = eventSlots[(size_t)(start1 + i)];
    for (int i = 0; i < size2; ++i)
        out[size1 + i] = eventSlots[(size_t)(start2 + i)];
    eventQueue.finishedRead(size1 + size2);
    return size1 + size2;
}

void QuorvaneProcessor::serviceCommandsWhenIdle()
{
    if (commandQueue.getNumReady() == 0 && roundedFxMode() == engineMode)
        return;

    const uint32_t last = lastProcessBlockMs.load(std::memory_order_relaxed);
    const uint32_t now = juce::Time::getMillisecondCounter();
    const uint32_t idleAfter =
        std::max(idleServiceMs, idleBlockFactor * lastBlockDurationMs.load(std::memory_order_relaxed));
    if (last != 0 && now - last < idleAfter)
        return; // audio runs: the render executes the commands

    // Leave a suspension made by someone else in place.
    const bool wasSuspended = isSuspended();
    suspendProcessing(true);
    executeWaitingCommands();
    if (roundedFxMode() != engineMode)
        recomputeFx();
    publishSnapshotBlocking();
    if (!wasSuspended)
        suspendProcessing(false);
}

void QuorvaneProcessor::copySnapshotFields() noexcept
{
    snapshot.cube = cube;
    snapshot.cubeFxConfig = cubeFxEngine.getConfig();
    snapshot.modeLayerConfig = modeLayerEngine.getConfig();
    snapshot.moreFxConfig = moreFxEngine.getConfig();
    snapshot.moveCount = moveCount;
    snapshot.historyLength = (int32_t)std::min<std::size_t>(moveHistory.size(), INT32_MAX);
    std::copy(std::begin(lastTwistName), std::end(lastTwistName), std::begin(snapshot.lastTwistName));
    publishedMoveCount.store(moveCount, std::memory_order_relaxed);
}

// A publication skipped on a busy lock is retried on the next chunk even when nothing else changes, so a
// level edit or a mode change never stays unseen.
void QuorvaneProcessor::publishSnapshotIfNeeded(bool changed) noexcept
{
    if (changed || snapshotPending.load(std::memory_order_relaxed) ||
        moveCount != publishedMoveCount.load(std::memory_order_relaxed))
        tryPublishSnapshot();
}

void QuorvaneProcessor::tryPublishSnapshot() noexcept
{
    if (!snapshotLock.tryLock())
    {
        snapshotPending.store(true, std::memory_order_relaxed);
        return;
    }
    copySnapshotFields();
    snapshotLock.unlock();
    snapshotPending.store(false, std::memory_order_relaxed);
}

void QuorvaneProcessor::publishSnapshotBlocking() noexcept
{
    {
        const BlockingSpinLock hold(snapshotLock);
        copySnapshotFields();
    }
    snapshotPending.store(false, std::memory_order_relaxed);
}

CubeSnapshot QuorvaneProcessor::readSnapshot()
{
    const BlockingSpinLock hold(snapshotLock);
    return snapshot;
}

} // namespace quorvane

#include "CubeView.h"

#include "processor/cube/MoveCodes.h"
#include "visuals/ThemePalette.h"

#include <algorithm>

namespace quorvane
{

namespace
{
// Twist durations in seconds: a lone twist of the user's plays slowly, runs play fast.
constexpr double loneTwistSeconds = 0.26;
constexpr double runTwistSeconds = 0.115;
constexpr double longRunTwistSeconds = 0.085;
constexpr double firstOfRunFactor = 1.7;
constexpr double lastOfRunFactor = 1.9;
constexpr int longRunWaiting = 15;
// A chained twist starts when the previous one ended, but never further back than this.
constexpr double maxChainLag = 0.05;
constexpr int replayUnwindLimit = 25;
constexpr int flourishBelowQueued = 8;
constexpr int flourishTwists = 4;

TwistEvent replayEvent(const Twist& t, int serial) noexcept
{
    return {t.axis, t.layer, t.dir, serial, true};
}
} // namespace

void CubeView::advanceAnimation()
{
    TwistEvent events[QuorvaneProcessor::maxTwistEventsPerPop];
    const int received = processor.popTwistEvents(events);
    for (int i = 0; i < received; ++i)
        if (events[i].serial > moveCount)
            pendingTwists.push_back(events[i]);

    const double now = clock();
    if (twisting)
    {
        while (now - twistStart >= twistDuration)
        {
            cube.twist(twist);
            twisting = false;
            if (pendingTwists.empty())
                break;
            startNextTwist(std::max(now - maxChainLag, twistStart + twistDuration), true);
        }
    }
    else if (!pendingTwists.empty())
    {
        startNextTwist(now, false);
    }

    if (!twisting && pendingTwists.empty())
        snapWhenApartFromSnapshot(received > 0);
    else
        apartSnapshotMoveCount = -1;

    if (currentThemeIndex == themeThrowed)
        stepParticles(now - lastParticleStep);
    lastParticleStep = now;
    repaint();
}

// Twist events lost to a full queue (a solve of thousands of twists) would leave the view showing another
// cube than the one heard. An idle view that still differs from the snapshot on two ticks in a row, with no
// event arriving between them, snaps to it; one tick alone could be an event still on its way.
void CubeView::snapWhenApartFromSnapshot(bool eventsArrived)
{
    if (eventsArrived)
    {
        apartSnapshotMoveCount = -1;
        return;
    }
    const auto snapshot = processor.readSnapshot();
    if (snapshot.cube == cube || snapshot.moveCount < moveCount)
    {
        apartSnapshotMoveCount = -1;
        return;
    }
    if (apartSnapshotMoveCount == snapshot.moveCount)
    {
        apartSnapshotMoveCount = -1;
        snapTo(snapshot);
        return;
    }
    apartSnapshotMoveCount = snapshot.moveCount;
}

void CubeView::startNextTwist(double startTime, bool chained)
{
    const TwistEvent event = pendingTwists.front();
    pendingTwists.pop_front();
    twist = {event.axis, event.layer, event.dir};
    twistStart = startTime;
    twisting = true;
    moveCount = event.serial;

    const int waiting = (int)pendingTwists.size();
    quickTwist = event.fast || chained || waiting > 0;

    if (currentThemeIndex == themeThrowed)
        kickDrips(quickTwist);

    const double base = waiting >= longRunWaiting ? longRunTwistSeconds : runTwistSeconds;
    if (!quickTwist)
        twistDuration = loneTwistSeconds;
    else if (!chained)
        twistDuration = base * firstOfRunFactor;
    else if (waiting == 0)
        twistDuration = runTwistSeconds * lastOfRunFactor;
    else
        twistDuration = base;
}

void CubeView::animateHistory(const std::vector<Twist>& previousHistory,
                              const std::vector<Twist>& loadedHistory, int snapshotMoveCount)
{
    if (twisting)
    {
        cube.twist(twist);
        twisting = false;
    }
    pendingTwists.clear();

    cube.reset();
    if ((int)previousHistory.size() < replayUnwindLimit)
    {
        for (const auto& t : previousHistory)
            cube.twist(t);
        for (auto it = previousHistory.rbegin(); it != previousHistory.rend(); ++it)
            pendingTwists.push_back(replayEvent(inverseTwist(*it), snapshotMoveCount));
    }
    for (const auto& t : loadedHistory)
        pendingTwists.push_back(replayEvent(t, snapshotMoveCount));

    // A short replay gets a wiggle of four face turns and their undoing, the same for the same move count.
    if ((int)pendingTwists.size() < flourishBelowQueued && !loadedHistory.empty())
    {
        juce::Random random((juce::int64)snapshotMoveCount * 7919);
        Twist turns[flourishTwists];
        for (auto& t : turns)
            t = moveIndexToTwist(random.nextInt(12));
        std::vector<TwistEvent> flourish;
        for (const auto& t : turns)
            flourish.push_back(replayEvent(t, snapshotMoveCount));
        for (int i = flourishTwists - 1; i >= 0; --i)
            flourish.push_back(replayEvent(inverseTwist(turns[i]), snapshotMoveCount));
        pendingTwists.insert(pendingTwists.begin(), flourish.begin(), flourish.end());
    }

    moveCount = snapshotMoveCount;
    apartSnapshotMoveCount = -1;
    repaint();
}

void CubeView::snapTo(const CubeSnapshot& snapshot)
{
    cube = snapshot.cube;
    moveCount = snapshot.moveCount;
    pendingTwists.clear();
    twisting = false;
    repaint();
}

} // namespace quorvane

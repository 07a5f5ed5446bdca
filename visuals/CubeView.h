#pragma once

#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <vector>

namespace quorvane
{

// The cube on screen. The editor timer feeds twistQueue and steps the running twist through the public
// animation fields. This stand-in draws the cube as a flat net and has no drag input yet.
class CubeView : public juce::Component
{
public:
    explicit CubeView(QuorvaneProcessor& processor);

    void paint(juce::Graphics& g) override;

    // Makes the front event of twistQueue the running twist, starting at startTime (seconds).
    void startNextTwist(double startTime, bool chained);
    // After a preset load: replays the way from the previous history to the loaded one.
    void animateHistory(const std::vector<Twist>& oldHistory, const std::vector<Twist>& newHistory,
                        unsigned int moveCount);
    // After a restored state: shows the snapshot's cube at once.
    void snapTo(const CubeSnapshot& snapshot);
    // THROWED particles; the caller clamps dt to 0..0.05 s.
    void stepParticles(float dt);

    // Animation state, read and written by the editor timer.
    std::deque<TwistEvent> twistQueue;
    unsigned int shownMoveCount = 0;
    bool twistRunning = false;
    Twist runningTwist;
    double twistStart = 0.0;
    double twistDuration = 0.0;
    CubeState cube;
    double particleTime = 0.0;

private:
    QuorvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CubeView)
};

} // namespace quorvane

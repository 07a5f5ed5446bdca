/*
 * Runs the step sequencer against a scripted play head and checks which steps fire, when, and what
 * they do to the cube. Tests set a position, tempo and rate, fill the pattern, then call play,
 * which records the current step and the twist events after each block. Timing is checked by
 * counting blocks: the block size, sample rate and tempo fix how many steps must have begun by the
 * end of a run. Other cases cover a stopped host, no host position, negative positions and
 * allocation on the processing thread.
 */
#include "processor/cube/MoveCodes.h"
#include "support/AllocationGuard.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

struct Run
{
    std::vector<int> stepPerBlock; // currentStep after each block
    std::vector<TwistEvent> events;
};

// The events are popped after each block, so they do not pile up in the processor's queue during a
// long run. Calling it again continues from where the last run stopped.
Run play(ProcessorHarness& h, int blocks, int blockSize = 512)
{
    Run run;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int i = 0; i < blocks; ++i)
    {
        // The same buffer is used throughout, so the previous block's output is wiped before it
        // becomes input.
        buffer.clear();
        h.process(buffer);
        run.stepPerBlock.push_back(h.processor->getCurrentStep());
        TwistEvent events[QuorvaneProcessor::maxTwistEventsPerPop];
        const int n = h.processor->popTwistEvents(events);
        run.events.insert(run.events.end(), events, events + n);
    }
    return run;
}

// Writes from step 0 onwards; steps past the end of the list keep what they had.
void fillSteps(QuorvaneProcessor& p, std::initializer_list<int> codes)
{
    size_t i = 0;
    for (int code : codes)
        p.setStepOnMessageThread(i++, code);
}

// ppq counts quarter notes, so it is also the step number at rate 0; at rate 2 a step is a quarter
// of that, a sixteenth.
ProcessorHarness* playingHost(ProcessorHarness& h, double ppq, double bpm, int rate)
{
    h.playHead.ppq = ppq;
    h.playHead.bpm = bpm;
    h.playHead.playing = true;
    h.set("seqRun", 1);
    h.set("seqRate", rate);
    return &h;
}

TEST(Sequencer, SixteenthsAt120FireEveryTenthOrEleventhBlockFromStepZero)
{
    // A sixteenth at 120 BPM lasts 5,512.5 samples here, or 10.77 blocks, hence gaps of 10 or 11.
    // The 200 blocks cover 18.6 steps, so the pattern also wraps past step 15.
    ProcessorHarness h(44100.0, 512);
    playingHost(h, 0.0, 120.0, 2);
    for (int i = 0; i < QuorvaneProcessor::numSteps; ++i)
        h.processor->setStepOnMessageThread(i, 2); // U on every step
    const auto run = play(h, 200);
    EXPECT_EQ(run.stepPerBlock[0], 0);
    std::vector<int> firingBlocks;
    // A firing shows as a change of step number. This works across the wrap too, where 15 is
    // followed by 0.
    for (size_t i = 0; i < run.stepPerBlock.size(); ++i)
        if (i == 0 || run.stepPerBlock[i] != run.stepPerBlock[i - 1])
            firingBlocks.push_back((int)i);
    for (size_t i = 1; i < firingBlocks.size(); ++i)
    {
        const int gap = firingBlocks[i] - firingBlocks[i - 1];
        EXPECT_TRUE(gap == 10 || gap == 11) << gap;
    }
    ASSERT_EQ(run.events.size(), firingBlocks.size());
    for (const auto& e : run.events)
    {
        EXPECT_TRUE(e.fast);
        EXPECT_EQ(Twist({e.axis, e.layer, e.dir}), moveIndexToTwist(2));
    }
    EXPECT_EQ(h.processor->readSnapshot().historyLength, (int)run.events.size());
}

TEST(Sequencer, StartingMidBeatWaitsForTheNextBoundary)
{
    ProcessorHarness h(44100.0, 512);
    // Beat 3.5 lies inside step 3, whose start has passed, so its code 6 must not play. The 30
    // blocks last 0.7 beats and cross one boundary, beat 4, where step 4 plays code 8.
    playingHost(h, 3.5, 120.0, 0);
    fillSteps(*h.processor, {-1, -1, -1, 6, 8});
    const auto run = play(h, 30);
    EXPECT_EQ(run.stepPerBlock[0], -1);
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(Twist({run.events[0].axis, run.events[0].layer, run.events[0].dir}), moveIndexToTwist(8));
    EXPECT_EQ(run.stepPerBlock.back(), 4);
}

TEST(Sequencer, HostLoopBackFiresStepZeroAgain)
{
    ProcessorHarness h(48000.0, 512);
    playingHost(h, 15.9, 120.0, 0);
    fillSteps(*h.processor, {0});
    // Two blocks move on by about 0.04 beats, to 15.94, so the run stops short of the boundary at
    // 16 and the next block is a true jump back.
    play(h, 2);
    h.playHead.ppq = 0.0;
    const auto run = play(h, 1);
    EXPECT_EQ(run.stepPerBlock[0], 0);
    ASSERT_EQ(run.events.size(), 1u);
}

TEST(Sequencer, RestsShowTheStepAndHighCodesPlayTheLastSlice)
{
    ProcessorHarness h(48000.0, 512);
    playingHost(h, 0.0, 120.0, 0);
    // Codes 18 and 19 play moves 16 and 17, and any negative code tried here, -1 or -7, is a rest.
    // A rest still moves the shown step, so the run ends on 3.
    fillSteps(*h.processor, {-1, 18, 19, -7});
    const auto run = play(h, 187); // just short of four quarter notes at 120 BPM and 48 kHz
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(Twist({run.events[0].axis, run.events[0].layer, run.events[0].dir}), moveIndexToTwist(16)); // S
    EXPECT_EQ(Twist({run.events[1].axis, run.events[1].layer, run.events[1].dir}),
              moveIndexToTwist(17)); // S'
    EXPECT_EQ(run.stepPerBlock.back(), 3);
}

TEST(Sequencer, APluginHoldsWhileStoppedAndTurningOffClearsTheStep)
{
    ProcessorHarness h(48000.0, 512);
    playingHost(h, 0.0, 120.0, 2);
    fillSteps(*h.processor, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // 20 blocks are 10,240 samples, or 1.7 sixteenths, so the host stops part way through a step.
    const auto before = play(h, 20);
    const int shown = before.stepPerBlock.back();
    ASSERT_GE(shown, 0);

    h.playHead.playing = false;
    const auto held = play(h, 50);
    EXPECT_TRUE(held.events.empty());
    EXPECT_EQ(held.stepPerBlock.back(), shown);

    h.set("seqRun", 0);
    EXPECT_EQ(play(h, 1).stepPerBlock[0], -1);
}

TEST(Sequencer, StandaloneAndHeadlessRunOnTheirOwnBeatAtTheTempoParameter)
{
    for (bool standalone : {true, false})
    {
        ProcessorHarness h(48000.0, 512,
                           standalone ? juce::AudioProcessor::wrapperType_Standalone
                                      : juce::AudioProcessor::wrapperType_VST3);
        // Two ways to lack a position: a play head that gives no answer, and no play head at all.
        if (!standalone)
            h.processor->setPlayHead(nullptr);
        h.playHead.answers = false; // no position: the own counter at "tempo"
        h.set("tempo", 120);
        h.set("seqRun", 1);
        h.set("seqRate", 0);
        fillSteps(*h.processor, {0, 2, 4, 6});
        // Quarter notes at 120 BPM: every 24,000 samples; 100 blocks reach beat 2.13.
        const auto run = play(h, 100);
        EXPECT_EQ(run.events.size(), 3u) << standalone;
        EXPECT_EQ(run.stepPerBlock.back(), 2) << standalone;
    }
}

// A count-in of one or two bars plays every step once, as the same steps played from beat 0 do: steps
// before beat 0 are negative, and the sequencer must not take them for its "start over" mark.
TEST(Sequencer, ACountInFiresEachStepOnceAndEndsOnTheCubeOfTheSameStepsFromBeatZero)
{
    // At 48 kHz chunk starts land on step boundaries, where rounding puts a boundary either side of them.
    const double rate = 48000.0, bpm = 120.0;
    const double samplesPerStep = rate * 60.0 / bpm / 4.0; // sixteenths
    // A step is 6,000 samples. Blocks of 500 start on each boundary (6,000 / 500 = 12), blocks of
    // 64 on every fourth (24,000 / 64 = 375) and blocks of 128 on every eighth.
    for (const int bars : {1, 2})
        for (const int blockSize : {64, 128, 500})
        {
            // For one bar, 15.5 steps are 93,000 samples: 1,454 blocks of 64, or exactly 186 of
            // 500. The last step has then begun and the next has not.
            const int steps = 16 * bars;
            // Up to half a step before the last boundary's successor, far from any boundary.
            const int blocks = (int)std::ceil((steps - 0.5) * samplesPerStep / blockSize);
            auto playFrom = [&](double ppq)
            {
                // On the heap because the harness has to outlive this lambda: its cube and step
                // are read after both runs.
                auto h = std::make_unique<ProcessorHarness>(rate, blockSize);
                h->set("fxMode", 7);
                h->set("dry", 1); // the sequencer alone, as cheaply as the processor runs
                playingHost(*h, ppq, bpm, 2);
                // Sixteen different codes, so a step that is skipped, doubled or out of place is
                // likely to show in the final cube.
                fillSteps(*h->processor, {0, 4, 9, 2, 12, 7, 1, 16, 5, 10, 3, 14, 8, 17, 6, 11});
                auto run = play(*h, blocks, blockSize);
                return std::make_pair(std::move(h), run.events.size());
            };
            // One bar back is beat -4, or sixteenth -16, which falls on pattern step 0. Both runs
            // therefore play the same codes in the same order.
            const auto [countIn, countInTwists] = playFrom(-4.0 * bars);
            const auto [fromZero, fromZeroTwists] = playFrom(0.0);
            const auto where = testing::Message() << bars << " bars at " << blockSize;
            EXPECT_EQ(countInTwists, (size_t)steps) << where;
            EXPECT_EQ(fromZeroTwists, (size_t)steps) << where;
            EXPECT_TRUE(countIn->processor->readSnapshot().cube == fromZero->processor->readSnapshot().cube)
                << where;
            EXPECT_EQ(countIn->processor->getCurrentStep(), 15) << where;
        }
}

TEST(Sequencer, FiringStepsAllocatesNothing)
{
    ProcessorHarness h(48000.0, 64);
    // At 999 BPM a sixteenth lasts about 721 samples, so the 201 short blocks fire many steps.
    playingHost(h, 0.0, 999.0, 2);
    for (int i = 0; i < QuorvaneProcessor::numSteps; ++i)
        h.processor->setStepOnMessageThread(i, 5);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    h.process(buffer); // first block outside the guard
    test::AllocationGuard guard;
    for (int i = 0; i < 200; ++i)
        h.process(buffer);
    EXPECT_EQ(guard.allocationsOnThisThread(), 0u);
    // Shows that twists really happened while the guard was counting; without them, zero
    // allocations would prove little.
    EXPECT_GE(h.processor->readSnapshot().historyLength, 17); // 4.4 beats of sixteenths
}

} // namespace
} // namespace quorvane

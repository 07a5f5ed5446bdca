/*
 * Runs the mixing rack inside a whole processor and checks what a host would notice: reported
 * latency against real delay, latency changes during playback, allocation on the audio thread, how
 * soon a change is heard, and finite output after damaged rack strings. The calling thread plays
 * both audio and message thread, so tests alternate process calls with message pumping or short
 * sleeps to let equaliser kernels and latency updates arrive. Parameters are set before the block
 * or prepare call that is to pick them up.
 */
#include "mix/dsp/RackTables.h"
#include "support/AllocationGuard.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

// Sets just the rack switch, equaliser type, phase and resolution; band settings stay as the
// caller left them. A caller that needs the latency at once has to prepare the processor again
// afterwards.
void flatCleanEq(ProcessorHarness& h, int phaseMode, int resolution, bool rackOn)
{
    h.set("rackOn", rackOn ? 1 : 0);
    h.set("eqType", mix::eqClean);
    h.set("eqPhase", phaseMode);
    h.set("eqRes", resolution);
}

// The comparison is strict, so the earliest of equal peaks wins. A silent or empty buffer gives 0.
int loudestSample(const juce::AudioBuffer<float>& buffer, int channel)
{
    int best = 0;
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        if (std::abs(buffer.getSample(channel, n)) > std::abs(buffer.getSample(channel, best)))
            best = n;
    return best;
}

struct LatencyCase
{
    double rate;
    int phaseMode, resolution;
};

// Prepared with a phase mode, the processor reports the equaliser's latency, and a click leaves exactly that
// many samples later, rack on or off.
TEST(RackInProcessor, ReportsItsLatencyAtPrepareAndDelaysAClickByExactlyThat)
{
    const LatencyCase cases[] = {{48000, 0, 1}, {48000, 1, 1}, {48000, 2, 0}, {48000, 2, 1},
                                 {44100, 2, 2}, {96000, 2, 3}, {96000, 1, 0}};
    for (const auto& c : cases)
        for (bool rackOn : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " " << mix::phaseModeName(c.phaseMode) << " "
                         << mix::resolutionName(c.resolution) << (rackOn ? " on" : " off"));
            ProcessorHarness h(c.rate, 512);
            flatCleanEq(h, c.phaseMode, c.resolution, rackOn);
            // Preparing again after the parameters are set makes the new latency readable
            // immediately, with no message pumping in between.
            h.processor->prepareToPlay(c.rate, 512);
            const int latency = mix::eqLatency(c.phaseMode, c.resolution, c.rate);
            EXPECT_EQ(h.processor->getLatencySamples(), latency);

            // Let the first kernel arrive and fade in.
            juce::AudioBuffer<float> block(2, 512);
            // The condition returns false on purpose, so pumping lasts for the full limit of 300
            // while silent blocks keep the processor rendering.
            test::pumpMessagesUntil(
                [&]
                {
                    block.clear();
                    h.process(block);
                    return false;
                },
                300);
            // The extra 2048 samples leave room for the delayed click and what rings after it. A
            // latency of 2304 gives 4352 samples: eight blocks of 512 and a last one of 256.
            juce::AudioBuffer<float> click(2, latency + 2048);
            click.clear();
            for (int start = 0; start < click.getNumSamples(); start += 512)
            {
                // The view points into click without copying, so each output block lands at its
                // place in the long buffer. The click is at sample 0, which makes the index of the
                // loudest output sample equal to the delay.
                juce::AudioBuffer<float> view(click.getArrayOfWritePointers(), 2, start,
                                              std::min(512, click.getNumSamples() - start));
                if (start == 0)
                    view.setSample(0, 0, 0.5f), view.setSample(1, 0, 0.5f);
                h.process(view);
            }
            EXPECT_EQ(loudestSample(click, 0), latency);
        }
}

TEST(RackInProcessor, ALatencyChangeWhilePlayingReachesTheHostFromTheMessageThread)
{
    ProcessorHarness h(48000, 512);
    EXPECT_EQ(h.processor->getLatencySamples(), 0);
    h.set("eqPhase", mix::linearPhase);
    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    // One block is rendered after the parameter changes, and the reported latency is then awaited
    // while messages are pumped. The second half repeats this downwards, from 2304 to 320.
    h.process(block);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return h.processor->getLatencySamples() == 2304; }, 2000));
    h.set("eqPhase", mix::naturalPhase);
    h.process(block);
    EXPECT_TRUE(test::pumpMessagesUntil([&] { return h.processor->getLatencySamples() == 320; }, 2000));
}

// Every phase mode, with a gain moving every block: kernels arrive, crossfade and retire while the audio
// thread allocates nothing (the worker does, so only this thread is counted).
TEST(RackInProcessor, NoAllocationOnTheAudioThreadInAnyMode)
{
    for (int mode : {mix::zeroLatency, mix::naturalPhase, mix::linearPhase})
    {
        ProcessorHarness h(48000, 256);
        h.set("rackOn", 1);
        h.set("eqType", mix::eqTube);
        h.set("eqPhase", mode);
        h.set("eqRes", 3);
        h.set("compType", 3);
        h.set("rackTape", 50);
        h.set("rackDrift", 50);
        for (int b = 1; b <= 24; ++b)
            h.set("b" + juce::String(b) + "On", 1);
        h.set("b5Dyn", 1);
        juce::AudioBuffer<float> block(2, 256);
        h.process(block);
        test::AllocationGuard guard;
        for (int i = 0; i < 600; ++i)
        {
            // setValue takes the normalised range, so the gain climbs from 0.0 to 0.9 in steps of
            // 0.1 and then drops back, which makes it differ from the block before.
            h.processor->getParameterTree().getParameter("b1Gain")->setValue((float)(i % 10) / 10.0f);
            test::fillNoise(block, 0.2f, i);
            h.process(block);
            // Rendering here is not held to real time. Fifteen short pauses over the 600 blocks
            // give the worker a chance to deliver kernels while the guard is still counting.
            if (i % 40 == 0)
                juce::Thread::sleep(2);
        }
        EXPECT_EQ(guard.allocationsOnThisThread(), 0u) << mix::phaseModeName(mode);
        EXPECT_TRUE(test::allFinite(block));
    }
}

// A rack change made between blocks, by parameter or by solo, is heard from the very next block on: two
// processors fed the same noise stay equal bit for bit until one of them is changed.
TEST(RackInProcessor, EveryRackChangeReachesTheNextBlock)
{
    struct Change
    {
        const char* what;
        std::function<void(ProcessorHarness&)> apply;
    };
    const Change changes[] = {
        {"band gain", [](ProcessorHarness& h) { h.set("b3Gain", 9.0); }},
        {"band off", [](ProcessorHarness& h) { h.set("b3On", 0); }},
        {"rack off", [](ProcessorHarness& h) { h.set("rackOn", 0); }},
        {"solo", [](ProcessorHarness& h) { h.processor->setSoloBandOnMessageThread(2); }},
    };
    // Blocks 0 to 2 must match first, which proves that two equally set processors render the
    // same. Without that, a difference in block 3 would say nothing about the change.
    constexpr int changedBlock = 3;
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.what);
        ProcessorHarness kept(48000, 256), changed(48000, 256);
        for (auto* h : {&kept, &changed})
        {
            flatCleanEq(*h, mix::zeroLatency, 1, true);
            h->set("b3On", 1);
            h->set("b3Gain", -6.0);
        }
        juce::AudioBuffer<float> a(2, 256), b(2, 256);
        for (int block = 0; block <= changedBlock; ++block)
        {
            if (block == changedBlock)
                change.apply(changed);
            test::fillNoise(a, 0.2f, block);
            // The copy has to be taken before either process call, because processing overwrites
            // its input.
            b.makeCopyOf(a);
            kept.process(a);
            changed.process(b);
            bool same = true;
            for (int ch = 0; ch < 2; ++ch)
                same =
                    same && std::memcmp(a.getReadPointer(ch), b.getReadPointer(ch), 256 * sizeof(float)) == 0;
            EXPECT_EQ(same, block < changedBlock) << "block " << block;
        }
    }
}

// Damaged rack strings set nothing out of range: the rack renders finite audio afterwards.
TEST(RackInProcessor, DamagedRackStringsRenderFinite)
{
    // The strings mix NaN, infinities, empty fields and keys without a value. 1e30 is there
    // because it is finite yet far beyond the range of an int, so a check for finite numbers alone
    // would not stop it.
    const char* texts[] = {
        "on=1;eq=4;c=3;ca=nan;tp=inf;dr=1e30;b1=1,0,nan,inf,1e30,0,0,1,-inf,nan",
        "on=1;eq=2;eo=inf;gs=1e30;ph=2;rs=nan;b2=1,3,,,,8,;b3=1,9,1e30,1e30,1e30",
        "on=;eq=;ph=;or=1e30;cm=-1e30;cs=inf;da=nan;dl=1e30;b24=",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        ProcessorHarness h(48000, 512);
        // Each string goes to a new processor, so one string's settings cannot hide or cause a
        // failure in the next.
        h.processor->applyRackString(text);
        juce::AudioBuffer<float> block(2, 512);
        for (int i = 0; i < 40; ++i)
        {
            test::fillNoise(block, 0.3f, i);
            h.process(block);
            ASSERT_TRUE(test::allFinite(block)) << i;
        }
    }
}

} // namespace
} // namespace quorvane

#include "processor/ProcessorCommand.h"
#include "support/ProcessorHarness.h"
#include "support/Signals.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane
{
namespace
{

using namespace std::chrono_literals;

// A play head that reports a position far past anything a double can count in steps: every mode renders
// a second of audio, finite, and the processor runs its own beat counter as if no position came.
TEST(BrokenHostPosition, EveryModeRendersOnTheOwnCounter)
{
    const double brokenBeats[] = {1.0e19, -1.0e19, 9.2e18, 1.0e300};
    for (int mode = 0; mode <= 8; ++mode)
        for (const double beat : brokenBeats)
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", ppq " << beat);
            test::ProcessorHarness h;
            h.set("fxMode", mode);
            h.set("seqRun", 1);
            h.set("seqRate", 2);
            for (int i = 0; i < 16; ++i)
                h.processor->setStepOnMessageThread(i, i % 18);
            ProcessorCommand shuffle;
            shuffle.type = ProcessorCommand::shuffle;
            h.processor->pushCommand(shuffle);
            h.playHead.playing = true;
            h.playHead.ppq = beat;

            juce::AudioBuffer<float> block(2, 512);
            bool finite = true;
            test::finishesWithin(60s, "a render at a broken host position",
                                 [&]
                                 {
                                     for (int done = 0; done < 48000; done += block.getNumSamples())
                                     {
                                         test::fillNoise(block, 0.3f, done);
                                         h.process(block);
                                         finite = finite && test::allFinite(block);
                                     }
                                 });
            EXPECT_TRUE(finite);
            EXPECT_LT(std::abs(h.processor->getHostPpq()), 10.0);
        }
}

} // namespace
} // namespace quorvane

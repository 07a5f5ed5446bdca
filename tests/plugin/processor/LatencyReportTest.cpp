#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{

struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
        {
            ++changes;
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        }
    }
    std::atomic<int> changes{0};
    bool onMessageThread = true;
};

// The render thread only stores the latency; the host hears of it on the message thread, once per change.
TEST(LatencyReport, AFigureStoredOnTheRenderThreadReachesTheHostFromTheMessageThread)
{
    test::ProcessorHarness h;
    auto& p = *h.processor;
    LatencyListener listener;
    p.addListener(&listener);

    std::thread render([&] { test::ProcessorProbe::latencyUpdater(p).publish(384); });
    render.join();
    EXPECT_EQ(p.getLatencySamples(), 0); // nothing is told from the render thread itself

    EXPECT_TRUE(test::pumpMessagesUntil([&] { return p.getLatencySamples() == 384; }, 2000));
    const int told = listener.changes.load();
    EXPECT_GE(told, 1);
    EXPECT_TRUE(listener.onMessageThread);

    test::pumpMessagesFor(3 * QuorvaneProcessor::LatencyUpdater::pollIntervalMs);
    EXPECT_EQ(listener.changes.load(), told); // an unchanged figure is not reported again
    p.removeListener(&listener);
}

} // namespace
} // namespace quorvane

/*
 * Renders a sung phrase on the test thread while a second thread polls the tuner's live rings,
 * history and histogram and writes its flags and the correction version. The done flag ends that
 * loop once the render returns, and join has to come before the locals go away because the thread
 * captures them by reference.
 */
#include "VoxRig.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{

// The view's reads and a restore's version flag race the render; every shared field is an atomic, so
// the thread sanitizer pass sees no data race.
TEST(VoxEngineThreads, ViewReadsAndVersionFlagsRaceTheRender)
{
    test::VoxRig rig("tune=1;layers=12:0.3;plate=1:0.3:300:6000;shimmer=0.3", 48000.0, 256);
    test::SungVoice v;
    v.notes = {{0.0, 1.0, 57.0}, {1.1, 2.0, 62.0}};
    const auto input = v.render(48000.0, 2.0);
    std::vector<float> left(input.size()), right(input.size());

    std::atomic<bool> done{false};
    std::thread view(
        [&]
        {
            double sum = 0.0;
            int flips = 0;
            while (!done.load())
            {
                const auto& t = rig.engine->tuner;
                const uint32_t count = t.liveCount.load(std::memory_order_acquire);
                // The newest sample sits at count - 1, wrapped to 1024 slots: a count of 1025
                // reads slot 0. At a count of 0 the unsigned subtraction would wrap round to slot
                // 1023.
                if (count > 0)
                    sum += t.liveInput[(count - 1) % 1024].load() + t.liveTuned[(count - 1) % 1024].load();
                sum += t.history.count.load() + t.detectedKey.load() + t.detectedScale.load();
                for (const auto& b : t.listenHistogram.bins)
                    sum += b.load();
                sum += t.listenHistogram.total.load() + rig.engine->gainReductionDb.load();
                rig.engine->tuner.listenHistogram.resetRequest.store(true);
                rig.engine->tuner.listenHistogram.listening.store((flips & 1) == 0);
                rig.engine->setCorrectionVersion(1 + (++flips & 1)); // a restore while rendering
            }
            EXPECT_TRUE(std::isfinite(sum));
        });
    rig.runInto(input, left, right, 256);
    done.store(true);
    view.join();
    EXPECT_GT(rig.engine->tuner.liveCount.load(), 300u);
}

} // namespace
} // namespace quorvane

#include "presets/model/PresetData.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{

// A host thread saves, restores and applies while the message thread reads what the editor timer reads:
// the thread sanitizer pass runs this test, so any field the two share without a lock shows as a race.
TEST(HostThreadState, SavesRestoresAndAppliesBesideTheEditorsReads)
{
    test::ProcessorHarness h;
    auto& p = *h.processor;
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                PresetData preset;
                preset.name = "HOST " + juce::String(i);
                preset.moves = juce::String(i % 18) + " 4 9";
                p.applyPreset(preset);
                juce::MemoryBlock block;
                p.getStateInformation(block);
                p.setStateInformation(block.getData(), (int)block.getSize());
                p.setVoxNotes({vox::VoxNote{(double)i, (double)i + 1.0, 60.0f, 0.0f}});
            }
            done = true;
        });

    int animations = 0;
    while (!done)
    {
        std::vector<Twist> before, after;
        if (p.takeLoadAnimation(before, after))
            ++animations;
        (void)p.getPresetName();
        (void)p.getVoxNotes();
        (void)p.readSnapshot();
        p.uiScale = 1.25f;
        std::this_thread::yield();
    }
    host.join();

    EXPECT_EQ(p.getPresetName(), "HOST 59");
    EXPECT_EQ(p.getVoxNotes().size(), 1u);
    EXPECT_GT(animations, 0);
}

} // namespace
} // namespace quorvane

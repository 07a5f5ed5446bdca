#include "processor/cube/MoveCodes.h"

#include "EditorFixture.h"

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{

using test::EditorTest;

// Hosts may save, restore and apply from a thread of their own while the editor timer runs: nothing the
// two share may be torn (the thread sanitizer pass runs this test).
TEST_F(EditorTest, HostThreadSavesRestoresAndAppliesWhileTheTimerRuns)
{
    auto& e = open();
    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 40; ++i)
            {
                PresetData preset;
                preset.name = "HOST " + juce::String(i);
                preset.moves = juce::String(i % 18) + " 4 9";
                h.processor->applyPreset(preset);
                juce::MemoryBlock block;
                h.processor->getStateInformation(block);
                h.processor->setStateInformation(block.getData(), (int)block.getSize());
                h.processor->setVoxNotes({vox::VoxNote{(double)i, (double)i + 1.0, 60.0f, 0.0f}});
            }
            done = true;
        });
    while (!done)
    {
        e.timerCallback();
        h.processor->setUiScale(1.0f);
        (void)h.processor->getVoxNotes();
        test::pumpMessagesFor(1);
    }
    host.join();
    e.timerCallback();

    EXPECT_EQ(h.processor->getPresetName(), "HOST 39");
    EXPECT_EQ(e.presetBar->nameButton.getButtonText(), "HOST 39");
    ASSERT_EQ(h.processor->getVoxNotes().size(), 1u);
}

} // namespace
} // namespace quorvane

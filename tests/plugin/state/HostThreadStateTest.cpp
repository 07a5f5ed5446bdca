#include "presets/model/PresetData.h"
#include "processor/FxModes.h"
#include "processor/dsp/LoopWav.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"
#include "support/SungVoice.h"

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
        p.setUiScale(1.25f);
        std::this_thread::yield();
    }
    host.join();

    EXPECT_EQ(p.getPresetName(), "HOST 59");
    EXPECT_EQ(p.getVoxNotes().size(), 1u);
    EXPECT_GT(animations, 0);
}

// A host saves on one thread while another restores states whose loops replace the one being saved.
TEST(HostThreadState, SavesBesideRestoresThatReplaceTheLoop)
{
    test::ProcessorHarness h;
    auto& p = *h.processor;
    auto loop = makeLoopData();
    loop->audio.setSize(2, 256);
    loop->audio.clear();
    loop->audio.setSample(0, 10, 0.5f);
    juce::MemoryOutputStream wav;
    ASSERT_TRUE(encodeLoopWav(*loop, wav, 16));
    auto xml = test::stateXml(test::saveState(p));
    xml->setAttribute("loopWav", wav.getMemoryBlock().toBase64Encoding());
    const auto withLoop = test::blockFromXml(*xml);
    test::restoreState(p, withLoop);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 40; ++i)
                test::restoreState(p, withLoop);
            done = true;
        });
    int saves = 0;
    while (!done || saves == 0)
    {
        const auto saved = test::stateXml(test::saveState(p));
        EXPECT_TRUE(saved != nullptr && saved->hasAttribute("loopWav"));
        ++saves;
    }
    host.join();
    EXPECT_GT(saves, 0);
}

// The vocal view captures takes and draws the pitch curve while a host thread restores states, which clear
// it: the curve and the notes are shared between the two threads.
TEST(HostThreadState, RestoresBesideTheVocalViewsCapturesAndCurveReads)
{
    test::ProcessorHarness h;
    auto& p = *h.processor;
    h.set("fxMode", vocalChainMode);
    h.set("mix", 100);
    h.playHead.playing = true;
    h.playHead.ppq = 0.0;
    test::SungVoice voice;
    voice.notes = {{0.1, 0.6, 57.0}, {0.7, 1.2, 60.0}};
    const auto sung = voice.render(h.sampleRate, 1.3);
    juce::AudioBuffer<float> block(2, 512);
    for (size_t offset = 0; offset + 512 <= sung.size(); offset += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom(ch, 0, sung.data() + offset, 512);
        h.process(block);
    }
    juce::MemoryBlock saved;
    p.getStateInformation(saved);

    std::atomic<bool> done{false};
    std::thread host(
        [&]
        {
            for (int i = 0; i < 60; ++i)
            {
                p.setStateInformation(saved.getData(), (int)saved.getSize());
                std::this_thread::yield();
            }
            done = true;
        });

    size_t longestCurve = 0;
    while (!done)
    {
        EXPECT_GT(p.captureVoxNotes(), 0);
        const auto curve = p.getPitchCurve();
        double previous = -1.0e9;
        for (const auto& point : *curve)
        {
            EXPECT_GE(point.time, previous); // a whole curve, never one half-replaced
            previous = point.time;
        }
        longestCurve = std::max(longestCurve, curve->size());
    }
    host.join();

    EXPECT_GT(longestCurve, 0u);
    p.setStateInformation(saved.getData(), (int)saved.getSize());
    EXPECT_TRUE(p.getPitchCurve()->empty());
    EXPECT_TRUE(p.getVoxNotes().empty());
}

} // namespace
} // namespace quorvane

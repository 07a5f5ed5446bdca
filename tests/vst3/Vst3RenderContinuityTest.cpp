#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{

juce::File pluginBundle()
{
    // <bundle>/Contents/x86_64-linux/QUORVANE.so
    return juce::File(QV_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

class Vst3RenderContinuity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, pluginBundle().getFullPathName());
        ASSERT_EQ(found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(description, rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Puts a long move history into the instance through the host's state: JUCE's host keeps the
    // component stream as Base64 in "IComponent", the plug-in's own block first, the wrapper's data after it.
    static void restoreMoves(juce::AudioPluginInstance& p, int count)
    {
        juce::MemoryBlock hostBlock;
        p.getStateInformation(hostBlock);
        auto outer = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), (int)hostBlock.getSize());
        ASSERT_NE(outer, nullptr);
        auto* element = outer->getChildByName("IComponent");
        ASSERT_NE(element, nullptr);
        juce::MemoryBlock component;
        component.fromBase64Encoding(element->getAllSubText());
        const auto* bytes = static_cast<const char*>(component.getData());
        const size_t own =
            std::min(component.getSize(), 8 + (size_t)juce::ByteOrder::littleEndianInt(bytes + 4) + 1);
        auto state = juce::AudioProcessor::getXmlFromBinary(bytes, (int)own);
        ASSERT_NE(state, nullptr);

        juce::StringArray codes;
        for (int i = 0; i < count; ++i)
            codes.add(juce::String((i * 5) % 18));
        state->setAttribute("moves", codes.joinIntoString(" "));
        juce::MemoryBlock replaced;
        juce::AudioProcessor::copyXmlToBinary(*state, replaced);
        replaced.append(bytes + own, component.getSize() - own);
        element->deleteAllTextElements();
        element->addTextElement(replaced.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(*outer, result);
        p.setStateInformation(result.getData(), (int)result.getSize());
    }

    // Renders the given number of blocks, or, with `until`, blocks until it holds.
    std::vector<float> render(juce::AudioPluginInstance& p, int blocks,
                              const std::function<bool()>& until = {})
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (int b = 0; until ? !until() : b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample(ch, i, 0.3f * std::sin((float)(b * block + i) * 0.05f));
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
        }
        return out;
    }

    static constexpr double rate = 48000.0;
    static constexpr int block = 512;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

// Hosts save the state for autosave and undo while they render: the audio must not notice.
TEST_F(Vst3RenderContinuity, StateSavedEveryTenMillisecondsLeavesTheRenderUnchanged)
{
    constexpr int wantedSaves = 10;
    auto quiet = load();
    auto saved = load();
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(saved, nullptr);
    for (auto* p : {quiet.get(), saved.get()})
    {
        restoreMoves(*p, 50000); // long, so each save takes a while
        p->prepareToPlay(rate, block);
    }

    // As in a host: the render on its own thread, the saves on the message thread, until enough saves
    // happened during the render.
    std::atomic<bool> rendering{true};
    std::atomic<int> saves{0};
    std::vector<float> heard;
    std::thread audio(
        [&]
        {
            heard = render(*saved, 0, [&] { return saves.load() >= wantedSaves; });
            rendering = false;
        });
    while (rendering)
    {
        juce::MemoryBlock state;
        saved->getStateInformation(state);
        ++saves;
        quorvane::test::pumpMessagesFor(10);
    }
    audio.join();

    const auto expected = render(*quiet, (int)heard.size() / block);
    ASSERT_EQ(heard.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < heard.size(); ++i)
        if (heard[i] != expected[i])
            ++differing;
    EXPECT_EQ(differing, 0);
    quiet->releaseResources();
    saved->releaseResources();
}

} // namespace

#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{

juce::File bundle()
{
    // <bundle>/Contents/x86_64-linux/QUORVANE.so
    return juce::File(QV_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

class Vst3EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle().isDirectory()) << bundle().getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle().getFullPathName());
        ASSERT_EQ(found.size(), 1);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> load(double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(description, rate, block, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    static std::vector<juce::AudioProcessorParameter*> ownParameters(juce::AudioPluginInstance& p)
    {
        // The wrapper adds its own bypass parameter at the end; the plug-in's parameters come first.
        std::vector<juce::AudioProcessorParameter*> result;
        for (auto* param : p.getParameters())
            if (param->getName(100) != "Bypass")
                result.push_back(param);
        return result;
    }

    static void render(juce::AudioPluginInstance& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

TEST_F(Vst3EndToEnd, DescribesItselfAsTheQuorvaneEffect)
{
    EXPECT_EQ(description.name, "QUORVANE");
    EXPECT_EQ(description.manufacturerName, "QUORVANE Audio");
    EXPECT_EQ(description.version, "0.7.256");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_TRUE(description.category.contains("Fx"));
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
}

TEST_F(Vst3EndToEnd, ExposesTheParameterContractByNameOrderAndDefault)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto params = ownParameters(*instance);
    ASSERT_EQ(params.size(), 268u);

    // Hosts see plain values as text; discrete parameters also carry their step count.
    struct Case
    {
        int index;
        const char* name;
        float defaultNormalised;
        const char* lowText;
        const char* highText;
        int numSteps; // 0: continuous as the host sees it
    };
    const Case cases[] = {
        {0, "Intensity", 0.35f, "0", "100", 0},
        {1, "Mix", 1.0f, "0", "100", 0},
        {2, "Output", 0.75f, "-18", "6", 0},
        {3, "A/B Dry", 0.0f, "Off", "On", 2},
        {5, "Sequencer Rate", 0.5f, "1/4", "1/16", 3},
        {6, "Tempo (no host)", 80.0f / 120.0f, "60", "180", 0},
        {7, "Loop On", 1.0f, "Off", "On", 2},
        {8, "FX Mode", 0.0f, "STUDIO", "MORE FX", 9},
        {11, "Transpose", 0.5f, "-12", "12", 0},
        {12, "Mix Rack On", 0.0f, "Off", "On", 2},
        {21, "EQ Band 1 On", 0.0f, "Off", "On", 2},
        {22, "EQ Band 1 Type", 0.0f, "BELL", "FLAT TILT", 10},
        {30, "EQ Band 1 Threshold", 0.5f, "-60", "0", 0},
        {260, "EQ Band 24 Threshold", 0.5f, "-60", "0", 0},
        {261, "Comp Type", 0.0f, "OFF", "VARI-MU", 5},
        {267, "Rack Order", 0.0f, "0", "23", 0},
    };
    for (const auto& c : cases)
    {
        auto* p = params[(size_t)c.index];
        EXPECT_EQ(p->getName(100), c.name) << c.index;
        EXPECT_NEAR(p->getDefaultValue(), c.defaultNormalised, 1e-4f) << c.name;
        EXPECT_NEAR(p->getValue(), c.defaultNormalised, 1e-4f) << c.name;
        const auto low = p->getText(0.0f, 100), high = p->getText(1.0f, 100);
        if (c.numSteps > 0)
        {
            EXPECT_EQ(p->getNumSteps(), c.numSteps) << c.name;
            EXPECT_EQ(low, c.lowText) << c.name;
            EXPECT_EQ(high, c.highText) << c.name;
        }
        else
        {
            EXPECT_FLOAT_EQ(low.getFloatValue(), juce::String(c.lowText).getFloatValue())
                << c.name << " " << low;
            EXPECT_FLOAT_EQ(high.getFloatValue(), juce::String(c.highText).getFloatValue())
                << c.name << " " << high;
        }
    }
}

TEST_F(Vst3EndToEnd, RendersFiniteAudioInEveryMode)
{
    auto instance = load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    auto* mode = ownParameters(*instance)[8];

    for (int m = 0; m <= 8; ++m)
    {
        mode->setValueNotifyingHost((float)m / 8.0f);
        double energy = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(ch, i, 0.3f * std::sin((float)(block * 512 + i) * 0.05f));
            render(*instance, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                {
                    const float s = buffer.getSample(ch, i);
                    ASSERT_TRUE(std::isfinite(s)) << "mode " << m;
                    energy += s * s;
                }
        }
        EXPECT_GT(energy, 0.0) << "mode " << m;
    }
    instance->releaseResources();
}

TEST_F(Vst3EndToEnd, StateRoundTripsIntoAFreshInstance)
{
    auto first = load();
    ASSERT_NE(first, nullptr);
    const auto params = ownParameters(*first);
    params[0]->setValueNotifyingHost(0.8f);  // intensity 80
    params[8]->setValueNotifyingHost(1.0f);  // MORE FX
    params[21]->setValueNotifyingHost(1.0f); // band 1 on

    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 8u);

    auto second = load();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), (int)state.getSize());
    const auto restored = ownParameters(*second);
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR(restored[i]->getValue(), params[i]->getValue(), 1e-6f) << params[i]->getName(100);

    juce::MemoryBlock again;
    second->getStateInformation(again);
    EXPECT_EQ(again, state);
}

// The host opens the plug-in's own editor window, which keeps the canvas's aspect ratio.
TEST_F(Vst3EndToEnd, OpensTheEditorWindow)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    quorvane::test::pumpMessagesUntil([&] { return editor->getWidth() >= 648; }, 3000);
    EXPECT_GE(editor->getWidth(), 648);
    EXPECT_LE(editor->getWidth(), 1728);
    EXPECT_NEAR((double)editor->getWidth() / editor->getHeight(), 1080.0 / 860.0, 0.01);
    quorvane::test::pumpMessagesFor(100);
    editor.reset();
    quorvane::test::pumpMessagesFor(50);
}

} // namespace

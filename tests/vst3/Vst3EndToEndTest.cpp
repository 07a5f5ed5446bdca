/*
 * Loads the built VST3 bundle through JUCE's VST3 host and checks what a host gets from it:
 * description, parameters, audio, latency, saved state, program name, heap use and editor window.
 * The fixture scans the bundle before each test and keeps the description that load needs to
 * create instances. State tests save a host block, split it with HostState, change the plug-in's
 * part and pack it again before restoring it. Where a change reaches the host through the message
 * loop, the test pumps messages before it reads the result.
 */
#include "support/AllocationGuard.h"
#include "support/HostileText.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

juce::File bundle()
{
    // <bundle>/Contents/x86_64-linux/QUORVANE.so
    return juce::File(QV_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

// JUCE's VST3 host keeps the component's stream as Base64 inside "VST3PluginState"; the component
// stream is the plug-in's own block followed by the wrapper's private data.
struct HostState
{
    // Null when the host block could not be read as XML. Both forms of with() dereference it, so
    // they need a successful unwrap first.
    std::unique_ptr<juce::XmlElement> outer;
    juce::MemoryBlock pluginBlock;
    juce::MemoryBlock wrapperTail;

    // Splits a host block into its parts. On input it cannot read it returns early with both
    // blocks empty, and pluginXml() then gives null, which is what the tests check for.
    static HostState unwrap(const juce::MemoryBlock& hostBlock)
    {
        HostState s;
        s.outer = juce::AudioProcessor::getXmlFromBinary(hostBlock.getData(), (int)hostBlock.getSize());
        if (s.outer == nullptr || s.outer->getChildByName("IComponent") == nullptr)
            return s;
        juce::MemoryBlock component;
        component.fromBase64Encoding(s.outer->getChildByName("IComponent")->getAllSubText());
        if (component.getSize() < 8)
            return s;
        // Bytes 4 to 7 hold the length of the XML text in little-endian order. The block is an
        // 8-byte header, the text and a closing zero, so a length of 100 makes 109 bytes. The
        // minimum below keeps a length field that claims more than there is from reading past the
        // end.
        const auto length =
            (size_t)juce::ByteOrder::littleEndianInt(static_cast<const char*>(component.getData()) + 4);
        const size_t blockSize = std::min(component.getSize(), 8 + length + 1);
        s.pluginBlock.append(component.getData(), blockSize);
        // Whatever follows the plug-in's block belongs to the wrapper and is kept byte for byte,
        // even when it is empty.
        s.wrapperTail.append(static_cast<const char*>(component.getData()) + blockSize,
                             component.getSize() - blockSize);
        return s;
    }

    std::unique_ptr<juce::XmlElement> pluginXml() const
    {
        return juce::AudioProcessor::getXmlFromBinary(pluginBlock.getData(), (int)pluginBlock.getSize());
    }

    // The host block with the plug-in's part replaced by another block.
    juce::MemoryBlock with(const juce::MemoryBlock& block) const
    {
        // The wrapper's data goes back behind the new block, so a test changes the plug-in's part
        // alone and the wrapper still finds its own.
        juce::MemoryBlock component(block);
        component.append(wrapperTail.getData(), wrapperTail.getSize());
        // Working on a copy leaves this object unchanged, so one unwrapped state can produce many
        // host blocks.
        juce::XmlElement copy(*outer);
        auto* element = copy.getChildByName("IComponent");
        // The old Base64 text has to go first: new text is added as a further child, and a reader
        // that joins all the text would get both.
        element->deleteAllTextElements();
        element->addTextElement(component.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary(copy, result);
        return result;
    }

    // Packs the XML in the same header, text and zero layout before handing it to the other
    // overload.
    juce::MemoryBlock with(const juce::XmlElement& pluginState) const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary(pluginState, block);
        return with(block);
    }
};

// The element returned still belongs to state and lives only as long as it does. An unknown id
// gives null, so callers that use the result directly must pass an id that exists.
juce::XmlElement* paramElement(juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// Holds the VST3 format and the plug-in's description, with static helpers that act on any
// instance. The format is a member so that it outlives the instances a test creates as locals.
class Vst3EndToEnd : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so tests can rely on description
    // being filled. The description is copied because the array owns the ones it found and deletes
    // them on return.
    void SetUp() override
    {
        ASSERT_TRUE(bundle().isDirectory()) << bundle().getFullPathName();
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, bundle().getFullPathName());
        ASSERT_EQ(found.size(), 1);
        description = *found[0];
    }

    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A
    // failed load therefore returns null, and the calling test has to check for it before use.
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
        // The filter goes by name, and the order of the rest is kept, so an index into the result
        // is the plug-in's own parameter index.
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

    // Gives the host's whole block with the wrapper's parts in it, not the plug-in's own;
    // HostState::unwrap gets from one to the other.
    static juce::MemoryBlock save(juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation(block);
        return block;
    }

    static void restore(juce::AudioPluginInstance& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation(block.getData(), (int)block.getSize());
    }

    // Prepares the instance itself, so it must not be playing already. A sample that is not finite
    // ends only this helper: the test is marked as failed, but its body carries on after the call.
    static void expectFiniteRender(juce::AudioPluginInstance& p)
    {
        p.prepareToPlay(48000.0, 512);
        juce::AudioBuffer<float> buffer(2, 512);
        for (int block = 0; block < 4; ++block)
        {
            // The sine's phase counts on from block to block, so the four blocks form one unbroken
            // tone with no clicks at the joins.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample(ch, i, 0.3f * std::sin((float)(block * 512 + i) * 0.05f));
            render(p, buffer);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
        }
        p.releaseResources();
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
    // Indices are part of the contract: the band thresholds at 30 for band 1 and 260 for band 24
    // show ten parameters per band, so one inserted or removed earlier shifts all that follow.
    // Defaults are normalised: Output's 0.75 between -18 and 6 is 0 on a linear scale, and Tempo's
    // 80/120 between 60 and 180 is 140.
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
        // The texts at both ends of the range are compared exactly for stepped parameters. For
        // continuous ones only the number counts, so "0" and "0.0" both pass.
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
        // Nine modes share the range from 0 to 1 in steps of an eighth, so mode 2 is sent as 0.25
        // and mode 8 as 1.
        mode->setValueNotifyingHost((float)m / 8.0f);
        // Energy starts again for each mode, so a silent mode cannot hide behind the sound of
        // another. It adds up eight blocks, which leaves room for a mode that starts late.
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

// The equaliser's latency reaches the host at activation and again when the phase mode changes while playing.
TEST_F(Vst3EndToEnd, ReportsTheEqualisersLatencyToTheHost)
{
    auto instance = load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    juce::AudioProcessorParameter* phase = nullptr;
    // The parameter is looked up by its name here, and the assertion below catches a renamed or
    // missing one before it is used.
    for (auto* p : ownParameters(*instance))
        if (p->getName(100) == "EQ Phase Mode")
            phase = p;
    ASSERT_NE(phase, nullptr);
    // Set before prepareToPlay, so the first latency the host learns is already that of this mode.
    // With three phase modes, 1 is the last and 0.5 the middle one.
    phase->setValueNotifyingHost(1.0f); // LINEAR PHASE
    instance->prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    render(*instance, buffer);
    // The new latency arrives through the message loop, so the test waits for it for up to three
    // seconds. At 48 kHz, 2304 samples are 48 ms.
    EXPECT_TRUE(
        quorvane::test::pumpMessagesUntil([&] { return instance->getLatencySamples() == 2304; }, 3000))
        << instance->getLatencySamples();

    phase->setValueNotifyingHost(0.5f); // NATURAL PHASE, while playing
    // A few blocks are rendered without preparing again, so the plug-in has to take up the new
    // mode while it plays.
    for (int block = 0; block < 4; ++block)
        render(*instance, buffer);
    EXPECT_TRUE(quorvane::test::pumpMessagesUntil([&] { return instance->getLatencySamples() == 320; }, 3000))
        << instance->getLatencySamples();
    instance->releaseResources();
}

TEST_F(Vst3EndToEnd, VocalChainReportsTheLatencyOfTheOtherModes)
{
    auto instance = load(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 512);
    auto* mode = ownParameters(*instance)[8];
    juce::AudioBuffer<float> buffer(2, 512);
    // Switches to a mode, plays four silent blocks so it takes effect, and reads the latency the
    // host then holds. The pump has a fixed length because the expected outcome is no change,
    // which leaves no condition to wait for.
    const auto latencyIn = [&](int m)
    {
        mode->setValueNotifyingHost((float)m / 8.0f);
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            render(*instance, buffer);
        }
        quorvane::test::pumpMessagesFor(50);
        return instance->getLatencySamples();
    };
    // Mode 0 serves as the baseline in place of a fixed number, so the test holds whatever latency
    // the modes share.
    const int plain = latencyIn(0);
    EXPECT_EQ(latencyIn(7), plain); // the tuned voice's half-window delay is not reported
    instance->releaseResources();
}

TEST_F(Vst3EndToEnd, StateRoundTripsIntoAFreshInstance)
{
    auto first = load();
    ASSERT_NE(first, nullptr);
    const auto params = ownParameters(*first);
    // All three values differ from the defaults, so a restore that did nothing would show.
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
    // Compares every parameter, not just the three that were set, so a restore that disturbs
    // another one also fails.
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR(restored[i]->getValue(), params[i]->getValue(), 1e-6f) << params[i]->getName(100);

    // The second save has to match the first byte for byte, the wrapper's data included.
    juce::MemoryBlock again;
    second->getStateInformation(again);
    EXPECT_EQ(again, state);
}

// A scrambled cube in a mode whose reverb is the convolution: two fresh instances given the same state
// render the same audio bit for bit, reverb tail included.
TEST_F(Vst3EndToEnd, ScrambledRenderIsReproducibleFromAFreshInstance)
{
    // Builds, restores and renders one instance from scratch, so nothing can carry over between
    // the two runs. The EXPECT checks with early returns stand in for fatal assertions, which a
    // lambda with a return value cannot use.
    auto renderFresh = [this]
    {
        auto instance = load(48000.0, 32);
        EXPECT_NE(instance, nullptr);
        juce::AudioBuffer<float> out(2, 48000);
        if (instance == nullptr)
            return out;
        const auto host = HostState::unwrap(save(*instance));
        auto xml = host.pluginXml();
        EXPECT_NE(xml, nullptr);
        if (xml == nullptr)
            return out;
        xml->setAttribute("moves", "0 4 7 10 13 16 2 5 8 11 14 17 1 3 6 9 12 15 0 4");
        paramElement(*xml, "fxMode")->setAttribute("value", "2"); // AFTER HOURS
        paramElement(*xml, "intensity")->setAttribute("value", "100");
        // The state goes in before prepareToPlay, so playback starts with the scrambled moves and
        // the mode in place.
        restore(*instance, host.with(*xml));
        instance->prepareToPlay(48000.0, 32);
        // The same seed in both runs makes the input identical, so a difference in the output can
        // only come from the plug-in.
        juce::Random random(21);
        // 48000 samples divide into exactly 1500 blocks of 32, so the last copy ends at the end of
        // the output.
        for (int pos = 0; pos < out.getNumSamples(); pos += 32)
        {
            juce::AudioBuffer<float> block(2, 32);
            for (int i = 0; i < 32; ++i)
            {
                const float x = pos < 4800 ? random.nextFloat() - 0.5f : 0.0f; // a burst, then its tail
                block.setSample(0, i, x);
                // The right channel is the left one inverted, so the input has no mid part and is
                // pure side signal.
                block.setSample(1, i, -x);
            }
            render(*instance, block);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom(ch, pos, block, ch, 0, 32);
        }
        instance->releaseResources();
        return out;
    };
    const auto first = renderFresh();
    const auto second = renderFresh();
    double tail = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < first.getNumSamples(); ++i)
        {
            // No tolerance: the two renders must agree in every bit of every sample.
            ASSERT_EQ(first.getSample(ch, i), second.getSample(ch, i)) << ch << " " << i;
            // Counting starts 4800 samples after the burst has ended, so only sound that rings on
            // adds to the sum.
            if (i > 9600)
                tail += std::abs(first.getSample(ch, i));
        }
    EXPECT_GT(tail, 0.0) << "the reverb tail rings after the burst";
}

TEST_F(Vst3EndToEnd, StateBlockIsTheParameterTreeWithItsProperties)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto state = HostState::unwrap(save(*instance));
    // Eight header bytes and the closing zero are the least a block can have, and the next check
    // reads the first four.
    ASSERT_GE(state.pluginBlock.getSize(), 9u);
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(state.pluginBlock.getData()), 4), "VC2!");
    const auto xml = state.pluginXml();
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMS");
    EXPECT_EQ(xml->getNumChildElements(), 268);
    const char* order[] = {"moves", "seq", "preset", "vox", "engine"};
    // The order of the attributes counts as well as their names: other tests compare saved blocks
    // byte for byte, and another order would change the bytes.
    for (int i = 0; i < (int)std::size(order); ++i)
        EXPECT_EQ(xml->getAttributeName(i), order[i]);
    EXPECT_EQ(xml->getStringAttribute("preset"), "INIT");
    EXPECT_EQ(xml->getIntAttribute("engine"), 2);
    EXPECT_EQ(xml->getStringAttribute("seq"), "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
}

TEST_F(Vst3EndToEnd, RestoredPropertiesComeBackAndReSaveIdentically)
{
    auto first = load();
    ASSERT_NE(first, nullptr);
    const auto host = HostState::unwrap(save(*first));
    auto xml = host.pluginXml();
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("moves", "0 4 1");
    xml->setAttribute("seq", "0 -1 2 -1 4 -1 6 -1 8 -1 10 -1 12 -1 14 -1");
    xml->setAttribute("preset", "HAND MADE");
    xml->setAttribute("uiScale", "1.25");
    paramElement(*xml, "intensity")->setAttribute("value", "77");

    auto second = load();
    ASSERT_NE(second, nullptr);
    // The edited XML comes from the first instance but goes into the second, which has never held
    // any of these values.
    restore(*second, host.with(*xml));
    const auto saved = save(*second);
    const auto back = HostState::unwrap(saved).pluginXml();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getStringAttribute("moves"), "0 4 1");
    EXPECT_EQ(back->getStringAttribute("seq"), "0 -1 2 -1 4 -1 6 -1 8 -1 10 -1 12 -1 14 -1");
    EXPECT_EQ(back->getStringAttribute("preset"), "HAND MADE");
    EXPECT_EQ(back->getStringAttribute("uiScale"), "1.25");
    EXPECT_DOUBLE_EQ(paramElement(*back, "intensity")->getDoubleAttribute("value"), 77.0);
    // Intensity runs from 0 to 100, so the plain 77 in the XML is 0.77 to the host.
    EXPECT_NEAR(ownParameters(*second)[0]->getValue(), 0.77f, 1e-6f); // the host sees it too

    auto third = load();
    ASSERT_NE(third, nullptr);
    restore(*third, saved);
    // The comparison is with the second instance's save, not the edited block, because the first
    // save may write the same content in another form. From then on, loading and saving must
    // change nothing.
    EXPECT_EQ(save(*third), saved);
}

TEST_F(Vst3EndToEnd, StateWithoutEngineValueReSavesAsVersionOne)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto host = HostState::unwrap(save(*instance));
    auto xml = host.pluginXml();
    // A fresh instance saves engine 2, so the 1 expected below shows that a missing attribute is
    // acted on and does not just leave the current value.
    xml->removeAttribute("engine");
    restore(*instance, host.with(*xml));
    EXPECT_EQ(HostState::unwrap(save(*instance)).pluginXml()->getIntAttribute("engine"), 1);
}

// Project files may be old, damaged or hand-edited: every parameter still ends finite and in range.
TEST_F(Vst3EndToEnd, DamagedParameterValuesRestoreFiniteAndInRange)
{
    struct Case
    {
        const char* value; // nullptr: the PARAM is missing
        float expectedIntensity;
    };
    // Text that gives no finite number, or no value at all, falls back to intensity's default of
    // 35. A finite value outside the range goes to its nearest end instead: 1e308 becomes 100 and
    // -1e308 becomes 0. Those two are finite as doubles but too large for a float.
    const Case cases[] = {{"nan", 35},   {"inf", 35}, {"-inf", 35}, {"1e308", 100},
                          {"-1e308", 0}, {"", 35},    {nullptr, 35}};
    for (const auto& c : cases)
    {
        auto instance = load();
        ASSERT_NE(instance, nullptr);
        const auto host = HostState::unwrap(save(*instance));
        auto xml = host.pluginXml();
        for (const char* id : {"intensity", "tempo", "out", "b1Hz", "b24Q"})
        {
            auto* param = paramElement(*xml, id);
            ASSERT_NE(param, nullptr);
            // Removing the child also deletes it, so param must not be used after this branch.
            if (c.value == nullptr)
                xml->removeChildElement(param, true);
            else
                param->setAttribute("value", c.value);
        }
        xml->createNewChildElement("PARAM")->setAttribute("id", "noSuchParameter"); // skipped by the reader
        restore(*instance, host.with(*xml));

        const auto label = juce::String(c.value == nullptr ? "missing" : c.value);
        for (auto* p : ownParameters(*instance))
        {
            const float v = p->getValue();
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << p->getName(100) << " " << label;
        }
        const auto back = HostState::unwrap(save(*instance)).pluginXml();
        ASSERT_NE(back, nullptr);
        // The count shows two things: parameters missing from the input are written again, and the
        // unknown one added above is not kept.
        EXPECT_EQ(back->getNumChildElements(), 268) << label;
        struct Range
        {
            const char* id;
            double lo, hi;
        };
        // The host only sees values from 0 to 1, so the plain ranges are checked in the saved XML.
        // The five entries are the parameters that were damaged above.
        for (const auto& r : {Range{"intensity", 0, 100}, Range{"tempo", 60, 180}, Range{"out", -18, 6},
                              Range{"b1Hz", 10, 22000}, Range{"b24Q", 0.1, 18}})
        {
            const double v = paramElement(*back, r.id)->getDoubleAttribute("value");
            EXPECT_TRUE(std::isfinite(v) && v >= r.lo && v <= r.hi)
                << r.id << " = " << v << " from " << label;
        }
        EXPECT_DOUBLE_EQ(paramElement(*back, "intensity")->getDoubleAttribute("value"), c.expectedIntensity)
            << label;
        // Rendering shows that the restored values also work in the audio path, not just in the
        // saved text.
        expectFiniteRender(*instance);
    }
}

TEST_F(Vst3EndToEnd, ForeignOrBrokenBlocksChangeNothingAndNeverCrash)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    // 0.6 is not the default of 0.35, so both a change and a fall back to defaults would be
    // noticed.
    ownParameters(*instance)[0]->setValueNotifyingHost(0.6f);
    const auto good = save(*instance);
    const auto host = HostState::unwrap(good);

    // A fixed seed makes the same blocks each run, so a failure can be repeated.
    juce::Random random(11);
    std::vector<juce::MemoryBlock> broken;
    // Well-formed XML under another root tag: it can be parsed, so it has to be refused by its
    // name.
    juce::XmlElement foreign("SOMETHING_ELSE");
    foreign.setAttribute("moves", "1 2 3");
    broken.push_back(host.with(foreign));
    for (int i = 0; i < 8; ++i)
    {
        // The upper bound is exclusive, so the noise is 1 to 599 bytes long.
        juce::MemoryBlock noise((size_t)random.nextInt({1, 600}));
        random.fillBitsRandomly(noise.getData(), noise.getSize());
        broken.push_back(host.with(noise));
        // Cut to at most two bytes less than the full block, so the closing zero and at least the
        // last byte of the text are gone. The cut can also fall inside the header.
        juce::MemoryBlock truncated(host.pluginBlock.getData(),
                                    (size_t)random.nextInt({1, (int)host.pluginBlock.getSize() - 1}));
        broken.push_back(host.with(truncated));
    }
    // The 17 blocks go into one instance in turn, with a check after each, so damage that builds
    // up would show too.
    for (const auto& block : broken)
    {
        restore(*instance, block);
        EXPECT_NEAR(ownParameters(*instance)[0]->getValue(), 0.6f, 1e-6f);
    }
    expectFiniteRender(*instance);
}

// States that crashed or hung the host inside JUCE's XML reader are refused at once: the instance keeps
// what it had and renders on.
TEST_F(Vst3EndToEnd, HostileStatesAreRefusedQuicklyAndChangeNothing)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    ownParameters(*instance)[0]->setValueNotifyingHost(0.6f);
    const auto host = HostState::unwrap(save(*instance));
    const auto* own = static_cast<const char*>(host.pluginBlock.getData());
    // The bare XML text: it starts after the 8-byte header, and its length is read from bytes 4 to
    // 7, which leaves out the closing zero.
    const std::string good(own + 8, (std::size_t)juce::ByteOrder::littleEndianInt(own + 4));

    // Writes the header, length and closing zero correctly around any text, so a refusal has to
    // come from the text itself. The text is written by hand because an XmlElement could not hold
    // these inputs.
    const auto blockOf = [](const std::string& xml)
    {
        juce::MemoryOutputStream out;
        out.write("VC2!", 4);
        out.writeInt((int)xml.size());
        out.write(xml.data(), xml.size());
        out.writeByte(0);
        return out.getMemoryBlock();
    };
    std::vector<std::string> texts = {
        quorvane::test::deeplyNestedXml("<PARAMS preset=\"DEEP\">", "</PARAMS>"),
        quorvane::test::entityLoopXml("PARAMS"),
    };
    // Each of four attributes gets each of two byte sequences just inside its opening quote, which
    // makes eight texts on top of the two above. The search finds the first match, so for value it
    // is the first parameter's.
    for (const std::string marker : {"preset=\"", "vox=\"", "moves=\"", "value=\""})
        for (const auto* bytes : {"\x30\xa3\xa6", "\xc2\x80\xbb\xa6"})
        {
            // A fresh copy of the good text each time, so each case carries a single insertion.
            auto text = good;
            const auto at = text.find(marker);
            ASSERT_NE(at, std::string::npos) << marker;
            texts.push_back(text.insert(at + marker.size(), bytes));
        }

    for (const auto& text : texts)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        restore(*instance, host.with(blockOf(text)));
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << text.substr(0, 60);
        // Intensity still at 0.6 shows that the state was refused as a whole and not applied in
        // part.
        EXPECT_NEAR(ownParameters(*instance)[0]->getValue(), 0.6f, 1e-6f) << text.substr(0, 60);
    }
    expectFiniteRender(*instance);
}

// Hosts and validators read the program list through the component's unit information: its one
// program always has a name (JUCE's host lists no programs for a plug-in with a single one).
TEST_F(Vst3EndToEnd, ItsOneProgramIsNamedAfterTheCurrentPreset)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    // JUCE hands out the VST3 component only through a visitor, which getExtensions calls before
    // it returns. The pointer is borrowed from the instance, so it is not released here.
    struct FindComponent : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance->getExtensions(visitor);
    auto* component = visitor.component;
    ASSERT_NE(component, nullptr);
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful query adds a reference to the interface, which the release at the end of the
    // test gives back.
    ASSERT_EQ(component->queryInterface(Steinberg::Vst::IUnitInfo::iid, (void**)&units),
              Steinberg::kResultOk);
    ASSERT_NE(units, nullptr);

    ASSERT_EQ(units->getProgramListCount(), 1);
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), Steinberg::kResultOk);
    ASSERT_EQ(list.programCount, 1);
    const auto programName = [&]
    {
        // VST3 names are fixed arrays of 128 UTF-16 units, so the array is read as JUCE's UTF-16
        // type to make a string.
        Steinberg::Vst::String128 name{};
        EXPECT_EQ(units->getProgramName(list.id, 0, name), Steinberg::kResultOk);
        return juce::String(
            juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)));
    };
    EXPECT_EQ(programName(), "INIT");
    // Asked again to show that reading the name does not change the answer.
    EXPECT_EQ(programName(), "INIT");
    units->release();
}

// A switch or a stepped parameter holds exactly one of its steps whatever the host sends, so a saved
// state always comes back exactly, in any order of setting, saving, moving and restoring.
TEST_F(Vst3EndToEnd, EveryParameterComesBackExactlyAfterItWasMovedAway)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 256);
    const auto params = ownParameters(*instance);
    juce::AudioBuffer<float> buffer(2, 256);

    for (int round = 0; round < 4; ++round)
    {
        // Each round has its own fixed seed, so the rounds differ from one another but a failing
        // one can be repeated.
        juce::Random random(1000 + round);
        std::vector<size_t> order(params.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sets every parameter once, in random order, to a random value. The generator runs on
        // between calls, so the second scramble uses another order and other values than the
        // first.
        const auto scramble = [&]
        {
            // A Fisher-Yates shuffle: nextInt(i + 1) picks from 0 to i, so an element may also
            // stay where it is.
            for (size_t i = order.size() - 1; i > 0; --i)
                std::swap(order[i], order[(size_t)random.nextInt((int)i + 1)]);
            for (auto i : order)
                params[i]->setValueNotifyingHost(random.nextFloat());
            // Odd rounds hand the values over through the audio path, even ones through the controller.
            if (round % 2 == 1)
            {
                buffer.clear();
                render(*instance, buffer);
            }
        };

        scramble();
        const auto state = save(*instance);
        // The reference values are read after a restore, so they are what the state itself gives
        // back and not the raw numbers that were sent.
        restore(*instance, state);
        std::vector<float> saved;
        for (auto* p : params)
            saved.push_back(p->getValue());
        for (size_t i = 0; i < params.size(); ++i)
        {
            // A switch has two steps, so anything between 0 and 1, such as 0.37, means the value
            // was not rounded to a step.
            if (params[i]->getNumSteps() == 2)
            {
                ASSERT_TRUE(saved[i] == 0.0f || saved[i] == 1.0f)
                    << params[i]->getName(100) << " holds " << saved[i] << " in round " << round;
            }
        }

        // Moves everything away from the saved values, so the restore that follows has real work
        // to do.
        scramble();
        restore(*instance, state);
        for (size_t i = 0; i < params.size(); ++i)
        {
            const float back = params[i]->getValue();
            // Stepped values must come back exactly. Continuous ones are allowed a tiny error,
            // since they pass through their plain value and text.
            if (params[i]->isDiscrete())
                EXPECT_EQ(back, saved[i]) << params[i]->getName(100) << " in round " << round;
            else
                EXPECT_NEAR(back, saved[i], 1e-6f) << params[i]->getName(100) << " in round " << round;
        }
        // Only the plug-in's own block is compared here; the wrapper's data is left out.
        EXPECT_EQ(HostState::unwrap(save(*instance)).pluginBlock, HostState::unwrap(state).pluginBlock)
            << "round " << round;
    }
    instance->releaseResources();
}

// The heap calls the wrapper itself makes in each processBlock, whatever the plug-in does: JUCE 7.0.5's
// VST3 wrapper copies a DynamicChannelMapping (and so its std::vector of channel indices) in
// ClientBufferMapperData::setUpInputChannels (juce_VST3Common.h) for every block it hands the plug-in.
constexpr std::size_t wrapperAllocationsPerBlock = 1;

// Counted at the C level around processBlock on the calling thread, through the real boundary: every mode
// with the cube scrambled at full intensity, and the mix rack in every phase mode, at the block sizes and
// rates hosts use. Nothing beyond the wrapper's own allocation is allowed.
TEST_F(Vst3EndToEnd, ProcessBlockAllocatesNothingBeyondTheWrappersOwnInEveryModeAndPhaseMode)
{
    struct Setting
    {
        int fxMode;
        int phaseMode; // -1: the rack is off
        int resolution;
    };
    // Nine modes with the rack off and four phase settings with it on make 13 settings. Each of
    // the eight pairs of rate and block size runs them all on one instance.
    std::vector<Setting> settings;
    for (int mode = 0; mode <= 8; ++mode)
        settings.push_back({mode, -1, 0});
    settings.push_back({0, 0, 0}); // ZERO LATENCY
    settings.push_back({0, 1, 0}); // NATURAL
    settings.push_back({0, 2, 1}); // LINEAR MEDIUM
    settings.push_back({0, 2, 3}); // LINEAR MAX

    for (const double rate : {48000.0, 96000.0})
        for (const int blockSize : {32, 128, 512, 4096})
        {
            auto instance = load(rate, blockSize);
            ASSERT_NE(instance, nullptr);
            const auto host = HostState::unwrap(save(*instance));
            auto xml = host.pluginXml();
            ASSERT_NE(xml, nullptr);
            xml->setAttribute("moves", "0 4 9 13 2 16 7 11 3 14 6 1 17 10 5 8 12 15 0 9 4 13");
            restore(*instance, host.with(*xml));
            std::map<juce::String, juce::AudioProcessorParameter*> byName;
            for (auto* p : ownParameters(*instance))
                byName[p->getName(100)] = p;
            // Looks the parameter up by name and fails if it is not there. The fatal assertion
            // only leaves the lambda, so the test goes on with the next setting.
            const auto set = [&](const char* name, float normalised)
            {
                ASSERT_EQ(byName.count(name), 1u) << name;
                byName[name]->setValueNotifyingHost(normalised);
            };
            set("Intensity", 1.0f);
            instance->prepareToPlay(rate, blockSize);

            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::Random random(5);
            // Renders at least two blocks however large they are: 2048 samples make 64 blocks of
            // 32 but two of 4096. The return value rounds up, just as the loop does, so it is the
            // number of processBlock calls made.
            const auto renderBlocks = [&](int samples)
            {
                for (int pos = 0; pos < std::max(2 * blockSize, samples); pos += blockSize)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample(ch, i, random.nextFloat() - 0.5f);
                    render(*instance, buffer);
                }
                return (std::size_t)((std::max(2 * blockSize, samples) + blockSize - 1) / blockSize);
            };
            for (const auto& s : settings)
            {
                set("FX Mode", (float)s.fxMode / 8.0f);
                set("Mix Rack On", s.phaseMode < 0 ? 0.0f : 1.0f);
                // The equaliser's values matter only with the rack on. One band with gain gives it
                // a filter to run.
                if (s.phaseMode >= 0)
                {
                    set("EQ Model", 0.25f); // TUBE
                    set("EQ Band 3 On", 1.0f);
                    set("EQ Band 3 Gain", 0.6f); // +6 dB
                    set("EQ Phase Mode", (float)s.phaseMode / 2.0f);
                    set("EQ Linear Phase Resolution", (float)s.resolution / 3.0f);
                }
                // These blocks are not counted, so work done once when a setting changes stays out
                // of the measurement.
                renderBlocks(1024); // the mode and the rack settle
                const quorvane::test::AllocationGuard guard;
                const std::size_t blocks = renderBlocks(2048);
                // The count is read before the label is built, because joining strings allocates
                // on this same thread and would be added to it.
                const std::size_t counted = guard.allocationsOnThisThread();
                const auto label = "mode " + juce::String(s.fxMode) + ", phase mode " +
                                   juce::String(s.phaseMode) + ", resolution " + juce::String(s.resolution) +
                                   ", " + juce::String(rate) + " Hz, block " + juce::String(blockSize);
                // The count must match exactly: 64 blocks allow 64 allocations, and fewer fail as
                // well, so the constant has to follow the wrapper if its behaviour changes.
                EXPECT_EQ(counted, blocks * wrapperAllocationsPerBlock) << label;
                // Looks at the last block rendered, which is the one still in the buffer.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i))) << label;
            }
            instance->releaseResources();
        }
}

// The host opens the plug-in's own editor window, which keeps the canvas's aspect ratio.
TEST_F(Vst3EndToEnd, OpensTheEditorWindow)
{
    // Without an X display there is nowhere to open a window, so the test is skipped and not
    // failed.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    // The result of the wait is not checked: if the size never arrives, the expectation below
    // fails and prints the width.
    quorvane::test::pumpMessagesUntil([&] { return editor->getWidth() >= 648; }, 3000);
    EXPECT_GE(editor->getWidth(), 648);
    EXPECT_LE(editor->getWidth(), 1728);
    // The limits are 0.6 and 1.6 times the canvas width of 1080, and the shape has to stay at 1080
    // by 860, about 1.256.
    EXPECT_NEAR((double)editor->getWidth() / editor->getHeight(), 1080.0 / 860.0, 0.01);
    quorvane::test::pumpMessagesFor(100);
    // The editor is closed while its instance still exists, and the pump afterwards lets pending
    // messages about the window run before the instance goes.
    editor.reset();
    quorvane::test::pumpMessagesFor(50);
}

} // namespace

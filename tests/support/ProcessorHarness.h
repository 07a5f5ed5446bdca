#pragma once

#include "processor/QuorvaneProcessor.h"
#include "support/FakePlayHead.h"

#include <memory>

namespace quorvane::test
{

// A processor as a host drives it: prepared, fed blocks through processBlock, with a fake play head.
// Header-only because only the plug-in test binary links the processor.
struct ProcessorHarness
{
    explicit ProcessorHarness(
        double rate = 48000.0, int blockSize = 512,
        juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_VST3)
        : sampleRate(rate)
    {
        // The processor takes its wrapperType from the type set for the next plug-in, as a wrapper sets it.
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = wrapper;
        juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
        processor = std::make_unique<QuorvaneProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        processor->setPlayHead(&playHead);
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
    }

    ~ProcessorHarness()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType =
            juce::AudioProcessor::wrapperType_Undefined;
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        if (playHead.ppq && playHead.bpm && playHead.playing)
            *playHead.ppq += buffer.getNumSamples() / sampleRate * *playHead.bpm / 60.0;
    }

    // Sets a parameter by its plain value, as the editor would.
    void set(const juce::String& id, double value) { processor->setParameterValue(id, value); }
    float get(const juce::String& id) const { return processor->getRawParameter(id)->load(); }

    double sampleRate;
    FakePlayHead playHead;
    std::unique_ptr<QuorvaneProcessor> processor;
};

} // namespace quorvane::test

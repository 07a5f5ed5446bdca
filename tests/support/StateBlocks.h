#pragma once

#include "processor/QuorvaneProcessor.h"
#include "processor/StateBlock.h"

#include <cmath>
#include <memory>

namespace quorvane::test
{

// Plug-in state blocks as a host keeps them, and the checks made on what comes back.
inline juce::MemoryBlock saveState(QuorvaneProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

inline std::unique_ptr<juce::XmlElement> stateXml(const juce::MemoryBlock& block)
{
    return readStateBlock(block.getData(), (int)block.getSize());
}

inline juce::MemoryBlock blockFromXml(const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(xml, block);
    return block;
}

inline void restoreState(QuorvaneProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation(block.getData(), (int)block.getSize());
}

// The PARAM child of a state's XML for a parameter id, or null.
inline juce::XmlElement* paramElement(juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator("PARAM"))
        if (child->getStringAttribute("id") == id)
            return child;
    return nullptr;
}

// Empty when every parameter holds a finite plain value inside its range, else the first offender.
inline juce::String firstParameterOutOfRange(juce::AudioProcessor& p)
{
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param))
        {
            const float normalised = param->getValue();
            const float plain = ranged->convertFrom0to1(normalised);
            const auto& range = ranged->getNormalisableRange();
            if (!std::isfinite(normalised) || normalised < 0.0f || normalised > 1.0f ||
                !std::isfinite(plain) || plain < range.start || plain > range.end)
                return ranged->paramID + " = " + juce::String(normalised);
        }
    return {};
}

} // namespace quorvane::test

/*
 * Rebuilds a restored parameter tree in four passes. It indexes the ranged parameters by ID, notes
 * the last child stored for each known ID, copies the tree across with each PARAM value corrected,
 * then appends children for parameters that had none. The input tree is left unchanged. Values are
 * plain, in the parameter's own range, not normalised to 0..1.
 */
#include "SafeParameterState.h"

#include "processor/dsp/TextNumbers.h"

#include <map>

namespace quorvane
{

namespace
{
const juce::Identifier paramType{"PARAM"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

float defaultPlainValue(const juce::RangedAudioParameter& p)
{
    const juce::AudioProcessorParameter& base = p;
    // The default is normalised to 0..1 while the tree holds plain values, so it has to be
    // converted.
    return p.convertFrom0to1(base.getDefaultValue());
}

float legalPlainValue(const juce::RangedAudioParameter& p, const juce::var& stored)
{
    const auto number = parseFiniteNumber(stored.toString());
    if (!number)
        return defaultPlainValue(p);
    const auto& range = p.getNormalisableRange();
    // Clamping in double before narrowing to float turns a finite but huge number such as 1e300
    // into the range's end instead of overflowing the float.
    const double clamped = juce::jlimit((double)range.start, (double)range.end, *number);
    return range.snapToLegalValue((float)clamped);
}
} // namespace

juce::ValueTree safeParameterState(const juce::ValueTree& restored,
                                   const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    std::map<juce::String, const juce::RangedAudioParameter*> byId;
    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(p))
            byId.emplace(ranged->paramID, ranged);

    // Where each known id appears first, and its last child.
    std::map<juce::String, juce::ValueTree> lastChild;
    for (const auto& child : restored)
        if (child.hasType(paramType))
        {
            const auto id = child.getProperty(idProperty).toString();
            // The entry refers to the restored node itself, so it must be copied before its value
            // is changed.
            if (byId.count(id) != 0)
                lastChild[id] = child;
        }

    juce::ValueTree safe(restored.getType());
    safe.copyPropertiesFrom(restored, nullptr);

    std::map<juce::String, bool> written;
    for (const auto& child : restored)
    {
        if (!child.hasType(paramType))
        {
            safe.appendChild(child.createCopy(), nullptr);
            continue;
        }
        const auto id = child.getProperty(idProperty).toString();
        const auto it = byId.find(id);
        // A repeated ID is written once, at its first place but from its last child: gain 0.2, mix
        // 0.5, gain 0.8 gives gain 0.8, then mix 0.5.
        if (it == byId.end() || written[id])
            continue;
        written[id] = true;
        auto copy = lastChild[id].createCopy();
        copy.setProperty(valueProperty, legalPlainValue(*it->second, copy.getProperty(valueProperty)),
                         nullptr);
        safe.appendChild(copy, nullptr);
    }

    for (auto* p : parameters)
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(p))
            if (!written[ranged->paramID])
            {
                juce::ValueTree child(paramType);
                child.setProperty(idProperty, ranged->paramID, nullptr);
                child.setProperty(valueProperty, defaultPlainValue(*ranged), nullptr);
                safe.appendChild(child, nullptr);
            }
    return safe;
}

} // namespace quorvane

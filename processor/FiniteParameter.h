#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <utility>

namespace quorvane
{

// JUCE's parameter types as this plug-in uses them, except that none ever takes a NaN: a host, an
// automation lane or a restored state that sets a NaN normalised value leaves the parameter where it
// was. Every formula downstream can then trust the parameters.

// Float, choice and int parameters convert every normalised value through their range, so a range that
// reads NaN as the current value keeps it out before it is ever stored.
template <typename Base> class FiniteRangedParameter : public Base
{
public:
    template <typename... Args>
    explicit FiniteRangedParameter(Args&&... args)
        : Base(std::forward<Args>(args)...), plainRange(Base::getNormalisableRange()),
          finiteRange(makeRange())
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return finiteRange; }

private:
    float currentPlain() const noexcept
    {
        if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
            return (float)this->getIndex();
        else
            return (float)this->get();
    }

    juce::NormalisableRange<float> makeRange()
    {
        juce::NormalisableRange<float> r(
            plainRange.start, plainRange.end,
            [this](float, float, float v)
            { return std::isnan(v) ? currentPlain() : plainRange.convertFrom0to1(v); },
            [this](float, float, float v) { return plainRange.convertTo0to1(v); },
            [this](float, float, float v)
            { return std::isnan(v) ? currentPlain() : plainRange.snapToLegalValue(v); });
        r.interval = plainRange.interval;
        r.skew = plainRange.skew;
        r.symmetricSkew = plainRange.symmetricSkew;
        return r;
    }

    const juce::NormalisableRange<float> plainRange;
    const juce::NormalisableRange<float> finiteRange;
};

// A switch holds exactly 0 or 1. JUCE's switch stores whatever normalised value it is given, so a host
// writing 0.86 would read back 0.86, and a state restore finding the switch already on would leave it
// there (the restore skips a value whose rounded form is unchanged). Every set is put back at once on the
// step it stands for: NaN to the previous value, anything else to off below one half and on from it.
class FiniteBoolParameter : public juce::AudioParameterBool
{
public:
    template <typename... Args>
    explicit FiniteBoolParameter(Args&&... args) : juce::AudioParameterBool(std::forward<Args>(args)...)
    {
        lastGood.store(self().getValue(), std::memory_order_relaxed);
    }

protected:
    void valueChanged(bool) override
    {
        const float normalised = self().getValue();
        if (normalised == 0.0f || normalised == 1.0f)
        {
            lastGood.store(normalised, std::memory_order_relaxed);
            return;
        }
        if (std::isnan(normalised))
            self().setValue(lastGood.load(std::memory_order_relaxed));
        else
            self().setValue(normalised >= 0.5f ? 1.0f : 0.0f);
    }

private:
    juce::AudioProcessorParameter& self() noexcept { return *this; }

    std::atomic<float> lastGood{0.0f};
};

using FiniteFloatParameter = FiniteRangedParameter<juce::AudioParameterFloat>;
using FiniteChoiceParameter = FiniteRangedParameter<juce::AudioParameterChoice>;
using FiniteIntParameter = FiniteRangedParameter<juce::AudioParameterInt>;

} // namespace quorvane

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <utility>

namespace quorvane
{

namespace detail
{
template <typename Base> struct ChangedArgument;
template <> struct ChangedArgument<juce::AudioParameterFloat>
{
    using type = float;
};
template <> struct ChangedArgument<juce::AudioParameterBool>
{
    using type = bool;
};
template <> struct ChangedArgument<juce::AudioParameterChoice>
{
    using type = int;
};
template <> struct ChangedArgument<juce::AudioParameterInt>
{
    using type = int;
};
} // namespace detail

// One of JUCE's parameter types that never keeps a NaN: a host or a restored state that sets a
// NaN normalised value leaves the parameter where it was, and a normalised value outside 0..1
// (which JUCE's switch keeps as it comes) is clamped. Every formula downstream can then trust it.
template <typename Base> class FiniteParameter : public Base
{
public:
    template <typename... Args> explicit FiniteParameter(Args&&... args) : Base(std::forward<Args>(args)...)
    {
        lastGood.store(self().getValue(), std::memory_order_relaxed);
    }

protected:
    // JUCE's setValue has just stored the new value; undo it when it is not a legal one.
    void valueChanged(typename detail::ChangedArgument<Base>::type newValue) override
    {
        juce::ignoreUnused(newValue);
        const float normalised = self().getValue();
        if (normalised >= 0.0f && normalised <= 1.0f)
        {
            lastGood.store(normalised, std::memory_order_relaxed);
            return;
        }
        self().setValue(std::isnan(normalised) ? lastGood.load(std::memory_order_relaxed)
                                               : juce::jlimit(0.0f, 1.0f, normalised));
    }

private:
    juce::AudioProcessorParameter& self() noexcept { return *this; }

    std::atomic<float> lastGood{0.0f};
};

using FiniteFloatParameter = FiniteParameter<juce::AudioParameterFloat>;
using FiniteBoolParameter = FiniteParameter<juce::AudioParameterBool>;
using FiniteChoiceParameter = FiniteParameter<juce::AudioParameterChoice>;
using FiniteIntParameter = FiniteParameter<juce::AudioParameterInt>;

} // namespace quorvane

#pragma once

#include "processor/cube/StepPattern.h"

#include <juce_core/juce_core.h>

#include <array>

namespace quorvane
{

struct NamedStepPattern
{
    const char* name;
    const char* pattern; // 16 tokens: a move letter, with ' for the reverse turn, or "." for a rest
};

// The PATTERN menu's patterns, in menu order.
extern const std::array<NamedStepPattern, 13> stepPatterns;

// The steps of a pattern text; missing tokens and unknown letters are rests.
StepPattern stepsFromPattern(const juce::String& pattern);

// RANDOMIZE's steps drawn from the generator: likelier moves on the beat, and in mirror mode a second
// half that undoes the first half's moves in reverse order with random one-step gaps.
StepPattern randomSteps(juce::Random& random);

} // namespace quorvane

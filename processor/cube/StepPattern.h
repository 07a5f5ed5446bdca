#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace quorvane
{

inline constexpr int numSequencerSteps = 16;

// The sequencer's 16 steps: a move code, or a negative value for a rest.
using StepPattern = std::array<int32_t, numSequencerSteps>;

inline constexpr StepPattern restPattern() noexcept
{
    StepPattern p{};
    for (auto& step : p)
        step = -1;
    return p;
}

// One token of a preset pattern: "." or empty is a rest; digits and minus signs are a move code
// (unchecked); otherwise the first character is a move letter of "RLUDFBMES", reversed when the
// token holds an apostrophe anywhere (so "R2" is R and "U2'" is U'); any other letter is a rest.
int32_t patternTokenToMove(const juce::String& token);

// A preset pattern of 16 space-separated tokens; missing tokens are rests.
StepPattern parsePresetPattern(const juce::String& text);

// The saved-state form: step i is the leading integer of token i (0 when it has none),
// a rest when there is no token i.
StepPattern parseStateSteps(const juce::String& text);

// The 16 steps as integers separated by single spaces (-1 for a rest).
juce::String formatSteps(const StepPattern& steps);

} // namespace quorvane

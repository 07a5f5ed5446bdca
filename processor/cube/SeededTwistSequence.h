#pragma once

#include "CubeState.h"

#include <cstdint>

namespace quorvane
{

// Random outer-face twists from a seed, with juce::Random's 48-bit generator
// (state * 0x5DEECE66D + 11 mod 2^48) written out here so that a seed gives the same twists on every machine
// and with every library version. No twist turns the same face (axis and layer) as the one before it.
class SeededTwistSequence
{
public:
    explicit SeededTwistSequence(int64_t seed) noexcept : state((uint64_t)seed) {}

    Twist next() noexcept;

private:
    // The same value as juce::Random::nextInt (12).
    int nextPick() noexcept;

    uint64_t state;
    int32_t previousAxis = -1;
    int32_t previousLayer = 0;
};

} // namespace quorvane

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace quorvane::cubefx
{

// Gains, mixes and switches of the engine glide linearly over 30 ms.
using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

inline constexpr double rampSeconds = 0.03;

inline void prepareRamp(Ramp& ramp, double sampleRate) noexcept
{
    ramp.reset((int)std::floor(rampSeconds * sampleRate));
}

inline void setRamp(Ramp& ramp, double target, bool immediate) noexcept
{
    if (immediate)
        ramp.setCurrentAndTargetValue((float)target);
    else
        ramp.setTargetValue((float)target);
}

} // namespace quorvane::cubefx

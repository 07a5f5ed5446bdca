#pragma once

#include "Ramp.h"
#include "StereoBiquad.h"
#include "TimeWindow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorvane::cubefx
{

// DRIFT: tape wow and flutter through a modulated delay, a low-pass whose corner follows the amount, and
// short random drop-outs.
class DriftStage
{
public:
    void prepare(double sampleRate);
    void reset() noexcept;
    void setTargets(double amount, bool immediate) noexcept;

    // upper = drifted (0.5 x freezeWet + upper); dips come from the scheduler's window.
    void process(float* const upper[2], const float* const freezeWet[2], int n, int64_t t0,
                 const ScheduledWindow& dip, bool conditioningOn) noexcept;

private:
    double sampleRate = 44100.0;
    Ramp wowDepth, flutterDepth, wet, dry;
    std::array<std::vector<float>, 2> lines;
    int lineLength = 4;
    int writeIndex = 0;
    double wowPhase = 0.0, flutterPhase = 0.0;
    StereoBiquad lowPass;
    double designedLpHz = -1.0;
    float dipGain = 1.0f;
};

} // namespace quorvane::cubefx

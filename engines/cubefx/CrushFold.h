#pragma once

#include "Ramp.h"

namespace quorvane::cubefx
{

// CRUSH (bit reduction with sample-and-hold) and FOLD (sine wave-folder) on the lower path.
class CrushFold
{
public:
    // The ramped values of one sample, shared by both channels.
    struct Frame
    {
        float crushWet, crushDry, crushGain, foldDrive, foldWet, foldDry;
    };

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void setTargets(double crushAmount, double foldAmount, double intensityCurve, double wet,
                    bool immediate) noexcept;

    Frame next() noexcept
    {
        return {crushWet.getNextValue(),  crushDry.getNextValue(), crushGain.getNextValue(),
                foldDrive.getNextValue(), foldWet.getNextValue(),  foldDry.getNextValue()};
    }
    float process(int channel, float y, const Frame& f) noexcept;

    double bits() const noexcept { return crushBits; }
    double holdSamples() const noexcept { return crushHold; }

private:
    Ramp crushWet, crushDry, crushGain, foldDrive, foldWet, foldDry;
    double crushBits = 16.0;
    double crushHold = 1.0;
    float quantiser = 32768.0f; // 2^(bits - 1)
    double crushPhase[2] = {};
    float crushHeld[2] = {};
};

} // namespace quorvane::cubefx

/*
 * Moves a value towards its target a step per call, so that a changed setting takes effect without
 * a jump; the setters choose the target and length, and next advances.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane::mix
{

// A value that moves to its target in a fixed number of equal steps, landing exactly on it.
class LinearRamp
{
public:
    void setLength(double seconds, double sampleRate) noexcept
    {
        stepsToTarget = std::max(0, (int)std::floor(seconds * sampleRate));
    }
    void setLengthSamples(int samples) noexcept { stepsToTarget = std::max(0, samples); }

    void setTarget(float newTarget) noexcept
    {
        // Repeating the current target is ignored, so calling this for every block does not
        // restart a ramp in progress.
        if (newTarget == target)
            return;
        target = newTarget;
        if (stepsToTarget <= 0)
        {
            setNow(newTarget);
            return;
        }
        stepsLeft = stepsToTarget;
        // A new target mid-ramp takes the full length again from the current value; 0 to 1 in 10
        // steps moves 0.1 a call.
        step = (target - current) / (float)stepsToTarget;
    }

    void setNow(float value) noexcept
    {
        current = target = value;
        stepsLeft = 0;
    }

    float next() noexcept
    {
        if (stepsLeft <= 0)
            return target;
        if (--stepsLeft == 0)
            current = target;
        else
            current += step;
        return current;
    }

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }
    bool isRamping() const noexcept { return stepsLeft > 0; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int stepsLeft = 0, stepsToTarget = 0;
};

} // namespace quorvane::mix

#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane
{

// Finds the step boundaries of the beat grid that a chunk crosses, so each fires exactly once as
// the position moves forward. Positions are counted in step lengths from beat 0.
class SequencerClock
{
public:
    static constexpr int numSteps = 16;
    static constexpr double tolerance = 1.0e-9;

    // The next chunk starts over from its own position.
    void resync() noexcept
    {
        synced = false;
        lastStep = -1.0;
    }
    // The last boundary handled (negative before beat 0); -1 until a chunk has synchronised.
    double getLastStep() const noexcept { return lastStep; }

    // Calls fire(step 0..15) for every boundary in [start - tolerance, end) after the last one
    // handled, in order. A position that jumped back by more than a step re-synchronises; one that
    // jumped forward passes the boundaries in between without firing them.
    template <typename Fire> void advance(double start, double end, Fire&& fire) noexcept
    {
        if (!std::isfinite(start) || !std::isfinite(end))
            return;
        // A flag, not a negative mark: during a count-in the boundaries handled are negative themselves,
        // and taking them for "start over" fired a boundary again when rounding put it at a chunk's end.
        if (!synced || lastStep - 1.0 > start)
        {
            lastStep = std::floor(start) - 1.0;
            synced = true;
        }

        // Skipping the passed boundaries at once keeps a far jump from costing one turn each.
        double b = std::max(std::floor(lastStep) + 1.0, std::ceil(start - tolerance));
        const double maxBoundaries = std::ceil(end - start) + 2.0;
        for (double count = 0.0; b < end && count < maxBoundaries; count += 1.0)
        {
            double step = std::fmod(b, (double)numSteps);
            if (step < 0.0)
                step += numSteps;
            fire((int)step);
            lastStep = b;
            if (b + 1.0 == b) // past 2^53 steps no further boundary can be told apart
                break;
            b += 1.0;
        }
    }

private:
    double lastStep = -1.0;
    bool synced = false;
};

} // namespace quorvane

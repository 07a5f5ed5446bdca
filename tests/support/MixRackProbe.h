#pragma once

#include "mix/dsp/MixRack.h"

#include <limits>

namespace quorvane::test
{

// Reaches the rack's module state, so a test can corrupt it as a fault would.
struct MixRackProbe
{
    // The tape module's DC filter state becomes NaN: its next output is not finite.
    static void corruptTapeState(mix::MixRack& rack) noexcept
    {
        rack.tapeDc.fill(std::numeric_limits<double>::quiet_NaN());
    }
};

} // namespace quorvane::test

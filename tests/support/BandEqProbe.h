#pragma once

#include "mix/dsp/BandEq.h"

namespace quorvane::test
{

// Reaches the equaliser's hand-off to its design worker, so a test can hold the lock as a busy worker does
// and see what the audio thread asked for.
struct BandEqProbe
{
    static juce::SpinLock& requestLock(mix::BandEq& eq) noexcept { return eq.requestLock; }
    static int requestedGeneration(const mix::BandEq& eq) noexcept { return eq.requestedGeneration.load(); }
    static const mix::EqSettings& request(const mix::BandEq& eq) noexcept { return eq.request; }
    // True while a finished design waits for the audio thread to adopt it.
    static bool designPending(const mix::BandEq& eq) noexcept { return eq.pending.load() != nullptr; }
};

} // namespace quorvane::test

#pragma once

#include "processor/QuorvaneProcessor.h"

namespace quorvane::test
{

// Reaches the processor's snapshot lock, so a test can hold it as a busy editor would.
struct ProcessorProbe
{
    static SpinLockWord& snapshotLock(QuorvaneProcessor& p) noexcept { return p.snapshotLock; }
};

} // namespace quorvane::test

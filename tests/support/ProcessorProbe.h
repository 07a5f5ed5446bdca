#pragma once

#include "processor/QuorvaneProcessor.h"

namespace quorvane::test
{

// Reaches the processor's locks, so a test can hold one as a busy editor would, and the vocal engine, so a
// test can see what the render handed it.
struct ProcessorProbe
{
    static SpinLockWord& snapshotLock(QuorvaneProcessor& p) noexcept { return p.snapshotLock; }
    static SpinLockWord& voxLock(QuorvaneProcessor& p) noexcept { return p.voxLock; }
    static SpinLockWord& notesLock(QuorvaneProcessor& p) noexcept { return p.notesLock; }
    static const vox::VoxEngine& voxEngine(const QuorvaneProcessor& p) noexcept { return p.voxEngine; }
    static QuorvaneProcessor::LatencyUpdater& latencyUpdater(QuorvaneProcessor& p) noexcept
    {
        return p.latencyUpdater;
    }
};

} // namespace quorvane::test

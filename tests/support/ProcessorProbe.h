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
    // The engine's meter, written here as the audio thread writes it.
    static std::atomic<float>& gainReduction(QuorvaneProcessor& p) noexcept
    {
        return p.voxEngine.gainReductionDb;
    }
    // What the audio thread and the state loads write, set here as they would.
    static std::atomic<int32_t>& currentStep(QuorvaneProcessor& p) noexcept { return p.currentStep; }
    static std::atomic<int32_t>& stateSerial(QuorvaneProcessor& p) noexcept { return p.stateSerial; }
    static std::atomic<int32_t>& engineVersion(QuorvaneProcessor& p) noexcept { return p.engineVersion; }
    static std::atomic<bool>& drumPreset(QuorvaneProcessor& p) noexcept { return p.drumPreset; }
    static QuorvaneProcessor::LatencyUpdater& latencyUpdater(QuorvaneProcessor& p) noexcept
    {
        return p.latencyUpdater;
    }
};

} // namespace quorvane::test

#include "QuorvaneProcessor.h"

#include "processor/DefaultVoxString.h"
#include "processor/SpinLockWord.h"
#include "processor/VoxNoteMerge.h"
#include "vox/dsp/NoteSegmentation.h"

#include <algorithm>

// The message thread's side of the vocal-chain handoff.
namespace quorvane
{

void QuorvaneProcessor::setVoxString(const juce::String& text)
{
    auto stored =
        std::make_shared<const juce::String>(text.isEmpty() ? juce::String(defaultVoxString()) : text);
    std::atomic_store(&voxString, stored); // the old string goes when its last reader lets go
    queueVoxParams(vox::parseVoxParams(*stored));
}

juce::String QuorvaneProcessor::getVoxString() const
{
    const auto stored = std::atomic_load(&voxString);
    return stored != nullptr ? *stored : juce::String();
}

void QuorvaneProcessor::queueVoxParams(vox::VoxParams&& params)
{
    const BlockingSpinLock hold(voxLock);
    pendingVoxParams = std::move(params);
    voxChanged.store(true, std::memory_order_release);
}

void QuorvaneProcessor::setVoxNotes(const std::vector<vox::VoxNote>& notes)
{
    if (&notes != &voxNotes)
        voxNotes = notes;
    // NaN starts sort last instead of breaking the ordering.
    const auto startKey = [](const vox::VoxNote& n)
    { return std::isnan(n.start) ? std::numeric_limits<double>::infinity() : n.start; };
    std::stable_sort(voxNotes.begin(), voxNotes.end(),
                     [&](const vox::VoxNote& a, const vox::VoxNote& b) { return startKey(a) < startKey(b); });

    auto copy = voxNotes;
    {
        const BlockingSpinLock hold(notesLock);
        std::swap(pendingNotes, copy);
        notesChanged.store(true, std::memory_order_release);
    } // the previous pending list is freed here, outside the lock
}

int QuorvaneProcessor::captureVoxNotes()
{
    const auto points = voxEngine.copyPitchHistory();
    if (points.empty())
        return (int)voxNotes.size();
    auto take = mergeVoxTake(voxNotes, pitchCurve, points, vox::segmentNotes(points));
    pitchCurve = std::move(take.pitchCurve);
    setVoxNotes(take.notes);
    return (int)voxNotes.size();
}

// Audio thread. The parameters are swapped, not copied, so nothing is allocated or freed here: the
// engine's previous parameters wait in the pending slot until the message thread replaces them.
void QuorvaneProcessor::takePendingVoxChanges() noexcept
{
    if (voxChanged.load(std::memory_order_acquire) && voxLock.tryLock())
    {
        const bool taken = voxChanged.load(std::memory_order_relaxed);
        if (taken)
        {
            std::swap(voxEngine.params, pendingVoxParams);
            voxChanged.store(false, std::memory_order_relaxed);
        }
        voxLock.unlock();
        if (taken && voxEngine.prepared)
            voxEngine.rebuild();
    }

    if (notesChanged.load(std::memory_order_acquire) && notesLock.tryLock())
    {
        if (notesChanged.load(std::memory_order_relaxed))
        {
            const size_t count = std::min(pendingNotes.size(), (size_t)vox::VoxEngine::maxNotes);
            std::copy_n(pendingNotes.begin(), count, voxEngine.tuner.notes.begin());
            voxEngine.tuner.noteCount = (int)count;
            notesChanged.store(false, std::memory_order_relaxed);
        }
        notesLock.unlock();
    }
}

} // namespace quorvane

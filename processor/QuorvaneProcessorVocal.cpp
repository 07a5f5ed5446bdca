/*
 * Passes vocal parameters and notes to the audio thread through two pending slots, each with a
 * spin lock and a changed flag. Writers wait for the lock, fill the slot and raise the flag;
 * takePendingVoxChanges only tries the lock, and a busy one leaves the flag up for its next call.
 * The getters read separate copies: the text and pitch curve are immutable shared objects replaced
 * atomically, and the notes sit under hostFieldsLock.
 */
#include "QuorvaneProcessor.h"

#include "processor/DefaultVoxString.h"
#include "processor/SpinLockWord.h"
#include "processor/VoxNoteMerge.h"
#include "vox/dsp/NoteSegmentation.h"

#include <algorithm>

// The message thread's side of the vocal-chain handoff.
namespace quorvane
{

// Empty text is replaced before it is stored, so getVoxString and the saved state show the default
// text itself.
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

// The newest parameters win: a set not yet taken is overwritten. Raising the flag inside the lock
// ties it to a completely written slot.
void QuorvaneProcessor::queueVoxParams(vox::VoxParams&& params)
{
    const BlockingSpinLock hold(voxLock);
    pendingVoxParams = std::move(params);
    voxChanged.store(true, std::memory_order_release);
}

std::vector<vox::VoxNote> QuorvaneProcessor::getVoxNotes() const
{
    const std::lock_guard<std::mutex> hold(hostFieldsLock);
    return voxNotes;
}

void QuorvaneProcessor::setVoxNotes(const std::vector<vox::VoxNote>& notes)
{
    auto sorted = notes;
    // NaN starts sort last instead of breaking the ordering.
    const auto startKey = [](const vox::VoxNote& n)
    { return std::isnan(n.start) ? std::numeric_limits<double>::infinity() : n.start; };
    // Starts of 2.0, NaN and 0.5 end up as 0.5, 2.0, NaN; notes with equal starts keep their
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const vox::VoxNote& a, const vox::VoxNote& b) { return startKey(a) < startKey(b); });

    auto copy = sorted;
    {
        const std::lock_guard<std::mutex> hold(hostFieldsLock);
        voxNotes.swap(sorted);
    }
    {
        const BlockingSpinLock hold(notesLock);
        std::swap(pendingNotes, copy);
        notesChanged.store(true, std::memory_order_release);
    } // the previous pending list is freed here, outside the lock
}

std::shared_ptr<const std::vector<vox::PitchPoint>> QuorvaneProcessor::getPitchCurve() const
{
    return std::atomic_load(&pitchCurve);
}

// An empty curve is stored as an empty vector, not as null, because captureVoxNotes dereferences
// the pointer.
void QuorvaneProcessor::setPitchCurve(std::vector<vox::PitchPoint>&& curve)
{
    std::atomic_store(&pitchCurve, std::make_shared<const std::vector<vox::PitchPoint>>(std::move(curve)));
}

// Merges the recorded pitch into the current notes and returns the resulting note count. With
// nothing recorded it changes nothing and returns the present count. The lock spans reading,
// merging and writing back, so a restore cannot slip in between.
int QuorvaneProcessor::captureVoxNotes()
{
    const auto points = voxEngine.copyPitchHistory();
    const std::lock_guard<std::mutex> hold(voxTakeLock);
    auto notes = getVoxNotes();
    if (points.empty())
        return (int)notes.size();
    auto take = mergeVoxTake(notes, *getPitchCurve(), points, vox::segmentNotes(points));
    setPitchCurve(std::move(take.pitchCurve));
    setVoxNotes(take.notes);
    return (int)take.notes.size();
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
        // Done after unlocking, so a writer does not wait for the rebuild. Before the engine is
        // prepared the parameters are just left in place.
        if (taken && voxEngine.prepared)
            voxEngine.rebuild();
    }

    if (notesChanged.load(std::memory_order_acquire) && notesLock.tryLock())
    {
        if (notesChanged.load(std::memory_order_relaxed))
        {
            // The list is sorted by start, so notes beyond the limit are the latest ones.
            const size_t count = std::min(pendingNotes.size(), (size_t)vox::VoxEngine::maxNotes);
            std::copy_n(pendingNotes.begin(), count, voxEngine.tuner.notes.begin());
            voxEngine.tuner.noteCount = (int)count;
            notesChanged.store(false, std::memory_order_relaxed);
        }
        notesLock.unlock();
    }
}

} // namespace quorvane

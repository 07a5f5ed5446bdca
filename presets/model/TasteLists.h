#pragma once

#include "PresetData.h"

namespace quorvane
{

// Learning the FOR YOU lists from use: a preset in use for 40 seconds or more is kept, one replaced
// within 4 seconds is skipped. The lists live in "for-you.txt" in the presets folder ("K " lines,
// then "S " lines, oldest first, CRLF). Message thread.

struct TasteLists
{
    juce::StringArray kept;
    juce::StringArray skipped;
};

inline constexpr juce::uint32 keptAfterMs = 40000;
inline constexpr juce::uint32 skippedWithinMs = 4000;
inline constexpr int maxTasteNames = 60;

TasteLists loadTasteLists();

// Rewrites "for-you.txt"; a failed write keeps the old file. Names holding a line break are left out.
void saveTasteLists(const TasteLists& lists);

// The preset in use, shared by every editor of the process.
struct PresetStamp
{
    juce::String name;         // empty before the first load
    juce::uint32 loadedAt = 0; // millisecond counter when stamped
    bool counted = false;      // already judged kept
};

PresetStamp& currentPresetStamp();

// Process-exit teardown; the next use starts with an empty stamp.
void releaseCurrentPresetStamp();

// The millisecond counter the stamp reads; nullptr restores juce::Time::getMillisecondCounter.
using MillisecondCounter = juce::uint32 (*)();
void setTasteClock(MillisecondCounter counter);

// Judges the preset in use as kept once it has been in use long enough.
void tickTaste();

// Called right after a preset has been applied from the preset bar, list menu, browser, pack
// store or vocal view: judges the outgoing preset, stamps this one and records the "preset" event.
void notePresetLoaded(const PresetData& preset);

} // namespace quorvane

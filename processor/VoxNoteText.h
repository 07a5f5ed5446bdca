#pragma once

#include "vox/dsp/VoxNote.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvane
{

// The saved form of the vocal notes: "start:end:note:edit" items joined by ",", with 4, 4, 2
// and 3 fixed decimals ("1.5000:2.2500:60.00:-1.000").
juce::String formatVoxNotes(const std::vector<vox::VoxNote>& notes);

// Items with at least four ":" parts become notes (a part that is no number reads as 0); others,
// and items holding NaN or an infinity, are skipped.
std::vector<vox::VoxNote> parseVoxNotes(const juce::String& text);

} // namespace quorvane

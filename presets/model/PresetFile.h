#pragma once

#include "PresetData.h"

#include <optional>
#include <vector>

namespace quorvane
{

// User presets as ".quorvane" files below the presets folder: one XML document a preset, its fields
// as attributes of the root element. Every call goes to the disk; message thread.

inline constexpr const char* myPresetsCategory = "MY PRESETS";
inline constexpr const char* presetFileExtension = ".quorvane";

// The document of a preset file: category as given (the record's own is not written), "pack" only
// when asked for and above 0.
juce::String presetFileText(const PresetData& preset, const juce::String& category, bool withPack);

// Writes the preset as "<legal name>.quorvane" into the presets folder, category "MY PRESETS",
// replacing a file of that name. False, with any earlier file kept, when the write failed.
bool savePreset(PresetData preset);

// Writes the preset into the user folder of that name (created when missing), with the folder's
// directory name as its category and its pack number. False, with nothing written, when the folder
// name leaves no directory name or the write failed.
bool savePresetToFolder(PresetData preset, const juce::String& folderName);

// One preset file read leniently; nothing when it cannot be read or parsed or has no root element.
std::optional<PresetData> readPresetFile(const juce::File& file);

// Every readable preset file below the presets folder, sorted by name ignoring case.
std::vector<PresetData> loadUserPresets();

} // namespace quorvane

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quorvane
{

// The user's own folders: every directory directly inside "MY FOLDERS" of the presets folder,
// holding a copy of each preset put into it. Every call reads the disk; message thread.

// "MY FOLDERS" in the presets folder (an existing entry of that name in any letter case); not created.
juce::File myFoldersFolder();

// The directory names of the user folders, sorted naturally ignoring case; empty without "MY FOLDERS".
juce::StringArray listUserFolders();

// The directory name made of what the user typed: trimmed, upper case, a legal file name, at most 32
// characters, trimmed again. Empty when nothing usable is left, a name made only of dots included.
juce::String folderDirName(const juce::String& typed);

// The file a preset has in a user folder; creates nothing. A non-existent file when the folder name
// leaves no directory name.
juce::File folderPresetFile(const juce::String& presetName, const juce::String& folderName);

// Whether the preset's folder file exists as a file.
bool isInFolder(const juce::String& presetName, const juce::String& folderName);

// isInFolder for each of the folders listUserFolders gave, with one listing of "MY FOLDERS" for all
// of them instead of one a folder.
std::vector<bool> foldersHolding(const juce::String& presetName, const juce::StringArray& folders);

} // namespace quorvane

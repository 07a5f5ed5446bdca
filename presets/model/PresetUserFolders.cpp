/*
 * Maps preset and folder names to files under "MY FOLDERS" and tells which folders hold a preset.
 * Folder names go through folderDirName here and in savePresetToFolder, so saving and looking up
 * agree on the directory. foldersHolding resolves directories from the names it is given without
 * checking the disk for them, so it needs a fresh result of listUserFolders.
 */
#include "PresetUserFolders.h"

#include "PresetFile.h"
#include "PresetFolder.h"

#include <unordered_map>
#include <unordered_set>

namespace quorvane
{

juce::File myFoldersFolder()
{
    return entryIgnoringCase(presetsFolder(), "MY FOLDERS");
}

juce::StringArray listUserFolders()
{
    juce::StringArray names;
    const auto folders = myFoldersFolder();
    if (!folders.isDirectory())
        return names;

    for (const auto& entry : juce::RangedDirectoryIterator(folders, false, "*", juce::File::findDirectories))
        names.add(entry.getFile().getFileName());

    names.sortNatural();
    return names;
}

juce::String folderDirName(const juce::String& typed)
{
    // The cut to 32 characters can leave a space at the end, hence the second trim. " deep/tape "
    // becomes "DEEPTAPE".
    auto name = juce::File::createLegalFileName(typed.trim().toUpperCase()).substring(0, 32).trim();

    // Dots alone name the folder itself or its parent: ".." would write into the presets folder.
    if (name.containsOnly("."))
        return {};

    return name;
}

juce::File folderPresetFile(const juce::String& presetName, const juce::String& folderName)
{
    const auto dirName = folderDirName(folderName);
    if (dirName.isEmpty())
        return {};

    const auto folder = entryIgnoringCase(myFoldersFolder(), dirName);
    // Has to build the same file name as presetFileName in PresetFile.cpp, or saved copies would
    // not be found.
    return entryIgnoringCase(folder, juce::File::createLegalFileName(presetName) + presetFileExtension);
}

// An unusable folder name gives an empty File, which does not exist as a file, so the answer is
// false.
bool isInFolder(const juce::String& presetName, const juce::String& folderName)
{
    return folderPresetFile(presetName, folderName).existsAsFile();
}

std::vector<bool> foldersHolding(const juce::String& presetName, const juce::StringArray& folders)
{
    std::vector<bool> holding((size_t)folders.size(), false);
    const auto root = myFoldersFolder();
    const auto fileName = juce::File::createLegalFileName(presetName) + presetFileExtension;

    // The directory each folder's name means, found as entryIgnoringCase would: the exact name, else
    // one that matches ignoring case.
    std::unordered_set<juce::String> exact;
    std::unordered_map<juce::String, juce::String> byUpperCase;
    for (const auto& name : folders)
    {
        exact.insert(name);
        byUpperCase.emplace(name.toUpperCase(), name);
    }

    for (int i = 0; i < folders.size(); ++i)
    {
        const auto dirName = folderDirName(folders[i]);
        if (dirName.isEmpty())
            continue;

        // A directory "Drums" gives dirName "DRUMS"; that is not among the exact names, so the
        // upper-case map leads back to "Drums".
        juce::String onDisk = dirName;
        if (exact.count(dirName) == 0)
        {
            // A directory whose name folderDirName shortens, such as one of 40 characters, may
            // match nothing; its entry then stays false.
            const auto found = byUpperCase.find(dirName.toUpperCase());
            if (found == byUpperCase.end())
                continue;
            onDisk = found->second;
        }

        // A listed folder needs no look-up of its own.
        const juce::File folder(root.getFullPathName() + juce::File::getSeparatorString() + onDisk);
        holding[(size_t)i] = entryIgnoringCase(folder, fileName).existsAsFile();
    }
    return holding;
}

} // namespace quorvane

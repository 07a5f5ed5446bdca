#include "PresetUserFolders.h"

#include "PresetFile.h"
#include "PresetFolder.h"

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
    return entryIgnoringCase(folder, juce::File::createLegalFileName(presetName) + presetFileExtension);
}

bool isInFolder(const juce::String& presetName, const juce::String& folderName)
{
    return folderPresetFile(presetName, folderName).existsAsFile();
}

} // namespace quorvane

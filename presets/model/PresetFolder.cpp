/*
 * Locates the presets folder and finds entries in a folder whatever their letter case, listing the
 * directory only when the exact name is not there.
 */
#include "PresetFolder.h"

#include "platform/UserFolders.h"

#include <filesystem>

namespace quorvane
{

juce::File presetsFolder()
{
    const auto folder = platform::userMusicFolder().getChildFile("QUORVANE").getChildFile("Presets");

    if (!folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File entryIgnoringCase(const juce::File& folder, const juce::String& name)
{
    jassert(name.isNotEmpty() && name != "." && name != ".." && !name.containsChar('/'));

    // Not getChildFile: it takes a leading "~" for the home folder and ".." for the parent.
    const juce::File exact(folder.getFullPathName() + juce::File::getSeparatorString() + name);

    if (exact.exists())
        return exact;

    // If several entries differ only in case, the first one listed wins. A missing folder lists
    // nothing, which leaves the exact path for the caller to create.
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().getFileName().equalsIgnoreCase(name))
            return entry.getFile();

    return exact;
}

} // namespace quorvane

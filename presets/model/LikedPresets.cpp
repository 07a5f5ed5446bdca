/*
 * Keeps liked names in a text file with no copy in memory: a query parses the whole file again,
 * and a toggle reads the list, changes it and replaces the file.
 */
#include "LikedPresets.h"

#include "PresetFieldText.h"
#include "PresetFolder.h"
#include "services/AtomicFileWrite.h"

namespace quorvane
{

namespace
{

juce::File likedFile()
{
    return entryIgnoringCase(presetsFolder(), "liked.txt");
}

} // namespace

juce::StringArray loadLikedNames()
{
    auto names = juce::StringArray::fromLines(likedFile().loadFileAsString());
    names.trim();
    names.removeEmptyStrings(true);
    names.removeDuplicates(false);
    return names;
}

bool isLiked(const juce::String& name)
{
    return loadLikedNames().contains(name);
}

bool toggleLiked(const juce::String& name)
{
    if (hasLineBreak(name))
        return false;

    auto names = loadLikedNames();
    const bool adding = !names.contains(name);

    if (adding)
        names.add(name);
    else
        names.removeString(name);

    // The CRLF after the last name is added by hand, since joining puts line ends only between
    // names; an empty list must not get one.
    const auto text = names.isEmpty() ? juce::String() : names.joinIntoString("\r\n") + "\r\n";
    services::replaceFileText(likedFile(), text);
    return adding;
}

} // namespace quorvane

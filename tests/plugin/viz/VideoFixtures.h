#pragma once

#include "support/TemporaryHome.h"

#include <juce_graphics/juce_graphics.h>

namespace quorvane::test
{

// A fresh, empty folder in the temporary home for one test's video files.
inline juce::File freshVideoFolder(const juce::String& name)
{
    auto folder = temporaryHome().getChildFile("videos").getChildFile(name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Every entry of a folder, hidden ones included.
inline juce::StringArray folderEntries(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories))
        names.add(entry.getFile().getFileName());
    names.sort(false);
    return names;
}

inline juce::Image solidFrame(juce::Colour colour, int width = 1080, int height = 1920)
{
    juce::Image image(juce::Image::ARGB, width, height, false, juce::SoftwareImageType());
    image.clear(image.getBounds(), colour);
    return image;
}

} // namespace quorvane::test

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// The background picture of the picture theme in force (themes 11 to 16; lower themes get the first),
// decoded once per process. A picture that is missing or cannot be decoded is replaced, for good, by a
// 4 x 4 fill of the window colour of the theme in force at the first attempt. Message thread.
const juce::Image& themeBackgroundImage();

// Decodes one embedded picture by identifier, or makes the 4 x 4 fill when that fails.
juce::Image loadBackgroundPicture(const char* identifier);

// Exit handler: drops the decoded pictures.
void releaseBackgroundImages();

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// The background picture of the picture theme in force (themes 11 to 16), decoded once per process;
// a null image while the picture cannot be decoded. Message thread.
const juce::Image& themeBackgroundImage();

// Decodes one embedded picture by identifier; a null image when that fails.
juce::Image loadBackgroundPicture(const char* identifier);

} // namespace quorvane

/*
 * Picks one of six embedded pictures by the theme in force, decodes it on first request and keeps
 * it in a process-wide array. Later requests return a reference to the kept image until the exit
 * handler empties the array.
 */
#include "ThemeBackground.h"

#include "ThemePalette.h"
#include "services/EmbeddedResources.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace quorvane
{

namespace
{
constexpr int numPictures = 6;

// The order follows the theme numbers counted from themeBloodMoon.
constexpr std::array<const char*, numPictures> pictureNames = {
    "blood_moon_jpg", "neon_rain_jpg", "crates_jpg", "kyoto_jpg", "blossom_jpg", "christmas_jpg",
};

std::array<juce::Image, numPictures>& backgroundImages()
{
    static std::array<juce::Image, numPictures> images;
    // Registered after images is constructed, so the handler runs before the array is destroyed.
    static const bool registered = std::atexit(releaseBackgroundImages) == 0;
    juce::ignoreUnused(registered);
    return images;
}

} // namespace

juce::Image loadBackgroundPicture(const char* identifier)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource(identifier, size);
    auto image =
        data != nullptr && size > 4 ? juce::ImageFileFormat::loadFrom(data, (size_t)size) : juce::Image();
    if (!image.isValid())
    {
        image = juce::Image(juce::Image::RGB, 4, 4, true, juce::NativeImageType());
        image.clear(image.getBounds(), uiColour(0));
    }
    return image;
}

const juce::Image& themeBackgroundImage()
{
    // With themeBloodMoon at 11, theme 13 gives slot 2 and theme 3 is clamped to slot 0.
    const int slot = std::clamp(currentThemeIndex - themeBloodMoon, 0, numPictures - 1);
    auto& image = backgroundImages()[(size_t)slot];
    if (image.isValid())
        return image;

    image = loadBackgroundPicture(pictureNames[(size_t)slot]);
    return image;
}

void releaseBackgroundImages()
{
    for (auto& image : backgroundImages())
        image = {};
}

} // namespace quorvane

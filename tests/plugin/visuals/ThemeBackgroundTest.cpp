/*
 * Checks that the theme in force decides which background picture is used, by comparing it with
 * the embedded JPEG data decoded afresh. The tests set the theme through applyThemePalette and
 * only then ask for the image, so the order of these two calls matters. They also check that a
 * picture is kept once it is made, and that a name without usable picture data gives a tiny image
 * in the window colour.
 */
#include "visuals/ThemeBackground.h"
#include "services/EmbeddedResources.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

juce::Image decode(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, (size_t)size);
}

// Compares a sparse grid instead of each pixel: for 2160 by 1720 pixels the steps of 89 and 97
// give 25 columns and 18 rows, 450 reads. The bounds must agree first, so that each position read
// exists in both images.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); y += 97)
        for (int x = 0; x < a.getWidth(); x += 89)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(ThemeBackground, EachPictureThemeGetsItsPicture)
{
    const struct
    {
        int theme;
        const char* data;
        int size;
    } cases[] = {
        {3, BinaryData::blood_moon_jpg,
         BinaryData::blood_moon_jpgSize}, // below the picture themes: the first
        {11, BinaryData::blood_moon_jpg, BinaryData::blood_moon_jpgSize},
        {12, BinaryData::neon_rain_jpg, BinaryData::neon_rain_jpgSize},
        {13, BinaryData::crates_jpg, BinaryData::crates_jpgSize},
        {14, BinaryData::kyoto_jpg, BinaryData::kyoto_jpgSize},
        {15, BinaryData::blossom_jpg, BinaryData::blossom_jpgSize},
        {16, BinaryData::christmas_jpg, BinaryData::christmas_jpgSize},
    };
    for (const auto& c : cases)
    {
        applyThemePalette(c.theme);
        const auto& image = themeBackgroundImage();
        EXPECT_EQ(image.getWidth(), 2160) << c.theme;
        EXPECT_EQ(image.getHeight(), 1720) << c.theme;
        EXPECT_TRUE(samePixels(image, decode(c.data, c.size))) << c.theme;
    }
}

TEST(ThemeBackground, DecodedOncePerProcess)
{
    applyThemePalette(13);
    const auto& first = themeBackgroundImage();
    // Theme 14 in between makes the second request for 13 a return to an earlier picture, not a
    // repeat of the current one.
    applyThemePalette(14);
    applyThemePalette(13);
    const auto& again = themeBackgroundImage();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.getPixelData(), again.getPixelData());
}

TEST(ThemeBackground, MissingPictureBecomesAFillOfTheWindowColour)
{
    applyThemePalette(15);
    // Embedded resources are looked up by identifier, with an underscore for the dot, so
    // "crates.jpg" misses although crates_jpg exists.
    for (const char* id : {"missing_jpg", "crates.jpg", "", static_cast<const char*>(nullptr)})
    {
        const auto image = loadBackgroundPicture(id);
        EXPECT_EQ(image.getWidth(), 4);
        EXPECT_EQ(image.getHeight(), 4);
        EXPECT_EQ(image.getFormat(), juce::Image::RGB);
        EXPECT_EQ(image.getPixelAt(3, 3), uiColour(0));
    }
    // Data that no image format accepts is not a picture either: a font file.
    applyThemePalette(11);
    const auto font = loadBackgroundPicture("VT323Regular_ttf");
    EXPECT_EQ(font.getWidth(), 4);
    // The literal is the window colour of theme 11, so the fill follows the palette in force at
    // the load and not theme 15 from above.
    EXPECT_EQ(font.getPixelAt(0, 0), juce::Colour(0xff070204));
}

} // namespace
} // namespace quorvane

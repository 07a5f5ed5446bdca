#include "visuals/KeptDrawing.h"
#include "PixelChecks.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemeLookAndFeels.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane
{
namespace
{

enum class Clip
{
    none,
    around, // two rectangles, one holding the whole text
    cut,    // one rectangle, its side cutting through the text (as a component's bounds may)
    through // two rectangles, both meeting the text
};

struct Scene
{
    float scale = 1.0f;
    juce::Point<int> origin;
    Clip clip = Clip::none;
    juce::uint32 beneath = 0xff203040;
    juce::String text = "MIX RACK";
    juce::Colour colour = juce::Colours::white;
};

// A half-transparent background with a band of its own colour, and a glowing text over it.
juce::Image paint(const Scene& scene)
{
    juce::Image image(juce::Image::ARGB, 300, 120, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x80102030), 0.0f, 0.0f, juce::Colour(0xc0f0e0d0),
                                           300.0f, 120.0f, false));
    g.fillAll();
    g.setColour(juce::Colour(scene.beneath));
    g.fillRect(40, 30, 200, 12);
    const int middle = scene.origin.x + juce::roundToInt(59.0f * scene.scale);
    if (scene.clip == Clip::cut)
        g.reduceClipRegion(0, 0, middle, 120);
    else if (scene.clip != Clip::none)
    {
        juce::RectangleList<int> clip({0, 0, 300, 80});
        clip.add({150, 90, 100, 20});
        if (scene.clip == Clip::through)
            clip.subtract(
                juce::Rectangle<int>(scene.origin.x + juce::roundToInt(59.0f * scene.scale), 0, 2, 120));
        g.reduceClipRegion(clip);
    }
    g.setOrigin(scene.origin);
    g.addTransform(juce::AffineTransform::scale(scene.scale));
    g.setFont(themeFont(15.0f));
    drawGlowText(g, scene.text, {4.0f, 6.0f, 110.0f, 28.0f}, juce::Justification::centred, scene.colour,
                 0.45f);
    return image;
}

juce::Image paintAfresh(const Scene& scene)
{
    KeptDrawing::allowForTesting(false);
    auto image = paint(scene);
    KeptDrawing::allowForTesting(true);
    return image;
}

// A glowing text drawn again over the same pixels is put back, and has the pixels of the text drawn afresh:
// at pixel scales with a device origin between pixels, with a clip of rectangles round it and with one
// rectangle cutting it. Where two rectangles of the clip meet it, and for any change to the pixels beneath
// it, its colour (the theme), its text, the scale or the origin, it is drawn afresh, with the pixels of that
// drawing.
TEST(KeptDrawing, PutsBackThePixelsOfTheDrawingAfreshAndDrawsAgainForAnyChange)
{
    applyThemePalette(themeVector);
    juce::uint32 beneath = 0xff203040;
    for (const float scale : {1.0f, 1.6f, 2.0f, 1.05f})
        for (const auto clip : {Clip::none, Clip::around, Clip::cut, Clip::through})
        {
            // A background of its own for each case, so nothing kept by another case is found.
            const Scene scene{scale, {7, 3}, clip, ++beneath};
            const auto label =
                juce::String("scale ") + juce::String(scale) + ", clip " + juce::String((int)clip);
            auto whole = scene;
            whole.clip = Clip::none;
            paint(whole);
            paint(scene); // kept where the clip cuts it as it will the next time
            const int before = KeptDrawing::putBackCount();
            const auto kept = paint(scene);
            EXPECT_EQ(KeptDrawing::putBackCount(), before + (clip == Clip::through ? 0 : 1)) << label;
            EXPECT_TRUE(test::identicalPixelBytes(kept, paintAfresh(scene))) << label;

            const auto changed = [&](const char* what, auto change)
            {
                auto other = scene;
                change(other);
                const int count = KeptDrawing::putBackCount();
                const auto drawn = paint(other);
                EXPECT_EQ(KeptDrawing::putBackCount(), count) << label << ", " << what;
                EXPECT_TRUE(test::identicalPixelBytes(drawn, paintAfresh(other))) << label << ", " << what;
            };
            changed("pixels beneath", [](Scene& s) { s.beneath += 0x100; });
            changed("colour", [](Scene& s)
                    { s.colour = juce::Colours::yellow.withAlpha((juce::uint8)(s.beneath & 0xffu)); });
            changed("text", [](Scene& s) { s.text << juce::String(s.beneath); });
            changed("scale", [](Scene& s) { s.scale += 0.25f; });
            changed("origin", [](Scene& s) { s.origin.x += 1; });
        }

    // A new theme accent is a new halo.
    Scene scene;
    paint(scene);
    applyThemePalette(themeBloodMoon);
    const int count = KeptDrawing::putBackCount();
    const auto drawn = paint(scene);
    EXPECT_EQ(KeptDrawing::putBackCount(), count);
    EXPECT_TRUE(test::identicalPixelBytes(drawn, paintAfresh(scene)));
    applyThemePalette(themeVector);
}

} // namespace
} // namespace quorvane

#include "visuals/OpaqueBlit.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane
{
namespace
{

// An opaque picture of varied colours, and a half-transparent canvas for it to go onto.
juce::Image varied(int w, int h, juce::uint8 alpha)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(
        juce::Colour((juce::uint8)0x10, (juce::uint8)0xa0, (juce::uint8)0xe0, alpha), 0.0f, 0.0f,
        juce::Colour((juce::uint8)0xf0, (juce::uint8)0x40, (juce::uint8)0x10, alpha), (float)w, (float)h,
        true));
    g.fillAll();
    return image;
}

// A picture with clear, opaque and translucent runs of pixels, some of odd widths.
juce::Image translucent(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x00e0a010), 0.0f, 0.0f, juce::Colour(0xff1040f0),
                                           (float)w, 0.0f, false));
    g.fillRect(0, 0, w, h / 2);
    g.setColour(juce::Colour(0xfff04010));
    g.fillRect(3, h / 2 + 5, w / 2 + 3, 9);
    g.setColour(juce::Colour(0x5520ff80));
    g.fillEllipse(10.5f, 20.25f, (float)w * 0.6f, (float)h * 0.5f);
    return image;
}

// The copy has JUCE's pixels for a picture that goes back onto the device as a whole-pixel translation: with
// a clip of several rectangles reaching past the picture, at a pixel scale and a device origin off the canvas
// origin, for an opaque picture copied and a translucent one blended. A clip that is not rectangles, a
// scale, an opacity or a picture in another format is left to JUCE.
TEST(OpaqueBlit, CopiesWhatJuceDrawsAndDeclinesWhatItCannotTell)
{
    for (const bool opaque : {true, false})
    {
        const auto picture = opaque ? varied(90, 70, 0xff) : translucent(91, 70);
        const auto blit = opaque ? blitOpaquePicture : blitTranslucentPicture;
        for (const float scale : {1.0f, 1.6f, 2.1f})
        {
            const auto frame = [&](bool fast, bool roundClip)
            {
                auto canvas = varied(160, 120, 0x80);
                juce::Graphics g(canvas);
                juce::RectangleList<int> clip({5, 5, 60, 40});
                clip.add({50, 30, 100, 80});
                g.reduceClipRegion(clip);
                if (roundClip)
                    g.reduceClipRegion(juce::Path(
                        []
                        {
                            juce::Path p;
                            p.addEllipse(10.0f, 10.0f, 120.0f, 90.0f);
                            return p;
                        }()));
                g.setOrigin({7, 3});
                g.addTransform(juce::AffineTransform::scale(scale));
                const auto back = juce::AffineTransform::translation(3.0f, -2.0f).scaled(1.0f / scale);
                bool copied = false;
                if (fast)
                    copied = blit(g, picture, back);
                else
                {
                    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
                    g.drawImageTransformed(picture, back);
                }
                return std::pair(canvas, copied);
            };
            const auto [copied, used] = frame(true, false);
            EXPECT_TRUE(used) << scale;
            EXPECT_TRUE(test::identicalPixelBytes(copied, frame(false, false).first)) << scale;
            EXPECT_FALSE(frame(true, true).second) << "a clip of smooth edges, scale " << scale;
        }
    }

    juce::Image canvas(juce::Image::ARGB, 40, 40, true, juce::SoftwareImageType());
    juce::Graphics g(canvas);
    for (const auto blit : {blitOpaquePicture, blitTranslucentPicture})
    {
        const auto picture = varied(90, 70, 0xff);
        juce::Graphics::ScopedSaveState saved(g);
        EXPECT_FALSE(blit(g, picture.convertedToFormat(juce::Image::RGB), {}));
        EXPECT_FALSE(blit(g, picture, juce::AffineTransform::scale(1.5f)));
        g.setOpacity(0.5f);
        EXPECT_FALSE(blit(g, picture, {}));
    }
}

} // namespace
} // namespace quorvane

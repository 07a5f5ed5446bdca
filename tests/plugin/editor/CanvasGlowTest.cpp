#include "EditorFixture.h"

namespace quorvane
{
namespace
{

using test::EditorTest;

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly),
        db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        (size_t)a.getWidth() * (size_t)da.pixelStride) != 0)
            return false;
    return true;
}

// The canvas alone (no controls), as the window paints it at a device scale.
juce::Image canvasAt(QuorvaneEditor& editor, float scale)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(QuorvaneEditor::canvasWidth * scale),
                      juce::roundToInt(QuorvaneEditor::canvasHeight * scale), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    editor.paintCanvas(g);
    return image;
}

// The glow behind the cube and the header, panels and captions over it are blitted from a device-resolution
// picture: each canvas must have the pixels of the canvas drawn afresh, and the picture is drawn again for a
// new theme choice, pixel scale or layout.
TEST_F(EditorTest, CanvasGlowPictureHasThePixelsOfTheGlowDrawnAfresh)
{
    auto& editor = open();
    uint64_t lastKey = 0;
    for (const int theme : {themeVector, themeRetro})
    {
        editor.themeMenuResult(theme + 1);
        for (const float scale : {1.0f, 2.0f, 1.05f, 2.1f})
        {
            const auto blitted = canvasAt(editor, scale);
            const auto key = QuorvaneEditor::canvasGlowKeyForTesting();
            EXPECT_NE(key, lastKey) << "theme " << theme << ", scale " << scale;
            lastKey = key;
            EXPECT_TRUE(samePixels(blitted, canvasAt(editor, scale)));
            EXPECT_EQ(QuorvaneEditor::canvasGlowKeyForTesting(), key) << "a second paint reuses the picture";

            QuorvaneEditor::paintCanvasGlowAfreshForTesting(true);
            const auto afresh = canvasAt(editor, scale);
            QuorvaneEditor::paintCanvasGlowAfreshForTesting(false);
            EXPECT_TRUE(samePixels(blitted, afresh)) << "theme " << theme << ", scale " << scale;
        }
    }

    // The vocal page drops the panels and captions.
    editor.setVocalMode(true);
    const auto vocal = canvasAt(editor, 1.0f);
    EXPECT_NE(QuorvaneEditor::canvasGlowKeyForTesting(), lastKey) << "a new layout draws the picture again";
    QuorvaneEditor::paintCanvasGlowAfreshForTesting(true);
    EXPECT_TRUE(samePixels(vocal, canvasAt(editor, 1.0f)));
    QuorvaneEditor::paintCanvasGlowAfreshForTesting(false);
    editor.setVocalMode(false);
}

// Where the canvas's background is opaque, the editor leaves its own fill out under the canvas: the whole
// editor, controls and all, has the pixels it has with that fill painted first, in each kind of look, at the
// window scale Xvfb gives, with the canvas at its own size and scaled to a larger window.
TEST_F(EditorTest, AnOpaqueCanvasLeavesTheEditorsFillOutWithTheSamePixels)
{
    auto& editor = open();
    // RETRO's time stamp shows the seconds: a second turning between two paints is not a difference.
    editor.cubeView.wallClock = [] { return juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds(); };
    const float scale = 1.05f;
    const auto whole = [&]
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt(editor.getWidth() * scale),
                          juce::roundToInt(editor.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        editor.paintEntireComponent(g, false);
        return image;
    };
    for (const int width : {QuorvaneEditor::canvasWidth, 1297})
    {
        editor.setSize(width, juce::roundToInt((float)width * QuorvaneEditor::canvasHeight /
                                               (float)QuorvaneEditor::canvasWidth));
        for (const int theme : {themeVector, themeRetro, themeSlate, themeBloodMoon})
        {
            editor.themeMenuResult(theme + 1);
            whole(); // the pictures kept between paints are made
            const auto left = whole();
            editor.fillUnderCanvas = true;
            const auto filled = whole();
            editor.fillUnderCanvas = false;
            EXPECT_TRUE(samePixels(left, filled)) << "theme " << theme << ", width " << width;
        }
    }
}

} // namespace
} // namespace quorvane

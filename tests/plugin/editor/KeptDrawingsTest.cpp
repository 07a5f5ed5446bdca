#include "EditorFixture.h"
#include "plugin/visuals/PixelChecks.h"
#include "visuals/KeptDrawing.h"

namespace quorvane
{
namespace
{

using test::EditorTest;

// The whole editor painted again puts its controls' texts, faces and boxes, the meters and the sequencer
// cells back from the last paint, and has the pixels of the editor drawn with each of them afresh: in VECTOR
// and RETRO, at the scales a window takes, and after a button's text and state, a meter's switch and strength
// and a step change.
TEST_F(EditorTest, KeptDrawingsLeaveTheWholeEditorAsDrawingItAfresh)
{
    auto& editor = open();
    editor.cubeView.wallClock = [] { return juce::Time(2024, 2, 5, 9, 5, 33, 0, true).toMilliseconds(); };
    const auto whole = [&](float scale, bool kept)
    {
        KeptDrawing::allowForTesting(kept);
        juce::Image image(juce::Image::ARGB, juce::roundToInt(editor.getWidth() * scale),
                          juce::roundToInt(editor.getHeight() * scale), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        editor.paintEntireComponent(g, false);
        KeptDrawing::allowForTesting(true);
        return image;
    };
    for (const int theme : {themeVector, themeRetro})
        for (const float scale : {2.0f, 1.05f})
        {
            editor.themeMenuResult(theme + 1);
            whole(scale, true);
            const int before = KeptDrawing::putBackCount();
            const auto kept = whole(scale, true);
            EXPECT_GT(KeptDrawing::putBackCount(), before + 10) << theme << ", " << scale;
            EXPECT_TRUE(test::identicalPixelBytes(kept, whole(scale, false))) << theme << ", " << scale;

            editor.mixButton.setButtonText("MIX RACK");
            editor.mixButton.setToggleState(!editor.mixButton.getToggleState(), juce::dontSendNotification);
            auto& slot = editor.litMeters.cubeFxConfig.slots[2];
            slot.on = !slot.on;
            slot.amount = (slot.amount + 17) % 100;
            editor.processor.setStepOnMessageThread(3, editor.processor.getStep(3) < 0 ? 4 : -1);
            const auto changed = whole(scale, true);
            EXPECT_TRUE(test::identicalPixelBytes(changed, whole(scale, false))) << theme << ", " << scale;
            EXPECT_FALSE(test::identicalPixelBytes(changed, kept)) << theme << ", " << scale;
        }
}

} // namespace
} // namespace quorvane

#include "EditorFixture.h"
#include "presets/model/PresetData.h"
#include "processor/cube/ModeLayerConfig.h"
#include "support/PaintedText.h"
#include "visuals/ThemePalette.h"

// Texts that used to be cut, wrapped or run past their boxes are drawn whole inside them, at every window
// scale, in the themes with the widest faces.
namespace quorvane::test
{
namespace
{

// The component painted as it reaches the window at a scale: its pixels and texts in window pixels. With a
// clip, only the glyphs reaching into it are noted.
PaintedPage paintScaled(juce::Component& c, float scale, juce::Rectangle<int> clip = {})
{
    PaintedPage page;
    page.image =
        juce::Image(juce::Image::ARGB, juce::roundToInt((float)c.getWidth() * scale) + 1,
                    juce::roundToInt((float)c.getHeight() * scale) + 1, true, juce::SoftwareImageType());
    TextRecordingRenderer renderer(page.image);
    {
        juce::Graphics g(renderer);
        if (!clip.isEmpty())
            g.reduceClipRegion(clip);
        g.addTransform(juce::AffineTransform::scale(scale));
        c.paintEntireComponent(g, true);
    }
    page.texts = renderer.texts();
    return page;
}

juce::String withoutBlanks(const juce::String& text)
{
    return text.removeCharacters(" \t");
}

// The text is painted whole on one line inside the box (window pixels); texts painted elsewhere are ignored.
void expectWholeWithin(const PaintedPage& page, const juce::String& text, juce::Rectangle<float> box)
{
    bool found = false;
    juce::StringArray seen;
    for (const auto& t : page.texts)
    {
        const float middle = t.bounds.getCentreY();
        if (middle < box.getY() - 2.0f || middle > box.getBottom() + 2.0f)
            continue;
        seen.add(t.text);
        if (withoutBlanks(t.text) != withoutBlanks(text))
            continue;
        found = true;
        EXPECT_GE(t.bounds.getX(), box.getX() - 1.0f) << text;
        EXPECT_LE(t.bounds.getRight(), box.getRight() + 1.0f) << text;
    }
    EXPECT_TRUE(found) << "\"" << text << "\" not painted whole; painted: " << seen.joinIntoString(" | ");
}

TEST_F(EditorTest, LongTextsAreDrawnWholeInsideTheirBoxesAtEveryScale)
{
    auto& e = open();
    // A long name and a long history: the status line reads "CHAOS nn%  ·  MOVES 140".
    PresetData preset;
    preset.name = "Lube Fingertrick";
    juce::StringArray moves;
    for (int i = 0; i < 140; ++i)
        moves.add(juce::String((i * 7) % 18));
    preset.moves = moves.joinIntoString(" ");
    h.processor->applyPreset(preset);
    ticks(2);

    for (const int theme : {themeVector, themeSketch, themeArcade})
        for (const float scale : {0.75f, 1.0f, 1.5f})
        {
            SCOPED_TRACE(themeTable[(size_t)theme].name + juce::String(" at ") + juce::String(scale));
            applyThemePalette(theme);
            e.applyTheme();
            e.setSize(juce::roundToInt(1080.0f * scale), juce::roundToInt(860.0f * scale));
            ticks(1);
            ASSERT_TRUE(e.statusLabel.getText().endsWith("MOVES 140"));

            const auto whole = [&](juce::Component& c, const juce::String& text)
            {
                const auto page = paintScaled(c, scale);
                expectWholeWithin(page, text, c.getLocalBounds().toFloat() * scale);
            };
            whole(e.statusLabel, e.statusLabel.getText());
            whole(e.themeButton, e.themeButton.getButtonText());
            whole(e.sizeButton, e.sizeButton.getButtonText());
            whole(e.presetBar->nameButton, "LUBE FINGERTRICK");

            // The ten stage chips: each name, and nothing of its neighbours', inside its own chip.
            const float chipW = (float)e.litMeters.getWidth() / 10.0f;
            const auto l = e.litMeters.layout();
            for (int i = 0; i < numModeLayerStages; ++i)
            {
                const auto chip =
                    juce::Rectangle<float>((float)i * chipW + 3.0f, l.chipTop, chipW - 6.0f, l.chipH) * scale;
                const auto page = paintScaled(e.litMeters, scale, chip.getSmallestIntegerContainer());
                expectWholeWithin(page, modeLayerStageNames[i], chip);
                for (const auto& t : page.texts)
                    EXPECT_EQ(withoutBlanks(t.text), withoutBlanks(modeLayerStageNames[i]));
            }
        }
    applyThemePalette(0);
}

} // namespace
} // namespace quorvane::test

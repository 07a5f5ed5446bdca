#include "ThemeDrawing.h"

#include "ThemeFonts.h"
#include "ThemePalette.h"

// Stand-ins with the final signatures: plain strokes and fills until the themed looks arrive.
namespace quorvane
{

namespace
{
const juce::Colour pencilInk{0xFF2B2B2E};
}

void drawGlowBox(juce::Graphics& g, juce::Rectangle<float> r, float corner, bool on)
{
    g.setColour(themeColour(0).withAlpha(on ? 0.2f : 0.07f));
    g.fillRoundedRectangle(r, corner);
    g.setColour(themeColour(0).withAlpha(on ? 0.85f : 0.3f));
    g.drawRoundedRectangle(r.reduced(0.75f), corner, on ? 2.0f : 1.5f);
}

void drawDawBox(juce::Graphics& g, juce::Rectangle<float> r, bool flag)
{
    g.setColour(uiColour(flag ? 1 : 5));
    g.fillRect(r);
    g.setColour(uiColour(2).withAlpha(flag ? 0.55f : 1.0f));
    g.drawRect(r, 1.0f);
}

void drawDawButtonFace(juce::Graphics& g, juce::Rectangle<float> r, bool lit, bool, bool, juce::Colour colour,
                       bool)
{
    g.setColour(lit ? colour : juce::Colour(0xFFD0D0D0));
    g.fillRoundedRectangle(r, 2.0f);
    g.setColour(lit ? colour.darker(0.4f) : juce::Colour(0xFF8A8A8A));
    g.drawRoundedRectangle(r.reduced(0.5f), 2.0f, 1.0f);
}

float drawDawLogoBadge(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(themeColour(0));
    g.fillRoundedRectangle(area.getX(), area.getCentreY() - 9.0f, 18.0f, 18.0f, 3.0f);
    return 26.0f;
}

void drawDawTitleBar(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(uiColour(1));
    g.fillRect(area);
    g.setColour(uiColour(2));
    g.drawLine(area.getX(), area.getBottom() - 0.5f, area.getRight(), area.getBottom() - 0.5f, 1.0f);
}

void drawSketchLine(juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness,
                    float alpha, int, int)
{
    g.setColour(pencilInk.withAlpha(alpha));
    g.drawLine({from, to}, thickness);
}

void drawHatchFill(juce::Graphics& g, juce::Rectangle<float> r, float spacing, float angleDegrees,
                   float thickness, float alpha, int)
{
    if (r.isEmpty() || spacing <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState save(g);
    g.reduceClipRegion(r.toNearestIntEdges());
    g.setColour(pencilInk.withAlpha(alpha));
    const float slope = std::tan(juce::degreesToRadians(angleDegrees));
    const float reach = r.getHeight() / juce::jmax(0.05f, std::abs(slope));
    for (float x = r.getX() - reach; x < r.getRight() + reach; x += spacing)
        g.drawLine(x, r.getBottom(), x + reach, r.getY(), thickness);
}

float drawRetroLogo(juce::Graphics& g, float x, float baseline, float size, float)
{
    const auto font = themeTypefaceFont(typefaceShrikhand, size, 0.0f);
    g.setFont(font);
    g.setColour(uiColour(3));
    g.drawSingleLineText("Quorvane", juce::roundToInt(x), juce::roundToInt(baseline));
    return font.getStringWidthFloat("Quorvane");
}

void drawRetroStripes(juce::Graphics& g, juce::Rectangle<float> r)
{
    const float w = r.getWidth() / 5.0f;
    for (int i = 0; i < 5; ++i)
    {
        g.setColour(themeColour(21 + i));
        g.fillRect(r.getX() + (float)i * w, r.getY(), w, r.getHeight());
    }
}

juce::Image makePaperTexture()
{
    juce::Image paper(juce::Image::RGB, 1080, 860, false);
    juce::Graphics g(paper);
    g.fillAll(juce::Colour(0xFFF2F0EA));
    return paper;
}

} // namespace quorvane

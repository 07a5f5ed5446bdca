/*
 * Draws the controls as layers of theme colour 0 at different strengths, with theme colour 1
 * marking slider thumbs and the text of toggled buttons. Buttons, combo boxes and labels get their
 * frames from drawGlowBox, while button and label text goes through drawGlowText. That function
 * reads the font from the graphics context, so callers set it first. Glows are built by painting
 * wide translucent shapes under narrower solid ones, which makes the drawing order matter.
 */
#include "FittedText.h"
#include "KeptDrawing.h"
#include "ThemeDrawing.h"
#include "ThemeFonts.h"
#include "ThemeLookAndFeels.h"
#include "ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
// Insets taken off a tiny component would give a negative size: a button 1 pixel wide less 2 would
// be -1, and becomes 0 here.
float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

juce::Colour accent(float alpha)
{
    return themeColour(0).withAlpha(alpha);
}

const juce::PathStrokeType roundStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

void drawGlowText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Justification justification, juce::Colour textColour, float haloAlpha)
{
    // A text too wide for its box is drawn narrower or smaller instead of being cut.
    const auto font = g.getCurrentFont();
    const auto fitted = fittedFont(font, text, area.getWidth());
    const auto halo = accent(haloAlpha);
    // Four copies shifted by 1.2 pixels form the halo; where they overlap, it is denser than
    // haloAlpha alone.
    static constexpr juce::Point<float> offsets[] = {
        {-1.2f, 0.0f}, {1.2f, 0.0f}, {0.0f, -1.2f}, {0.0f, 1.2f}};
    // The key must contain everything the drawing lambda depends on, or different pictures would
    // share a key. The accent colour enters through halo, so a new accent gives a new key.
    KeptDrawing::Key key;
    key.add(text).add(fitted).add(area).add(justification.getFlags()).add(textColour).add(halo);
    // The bounds grow by 1.2 pixels because the halo copies reach that far beyond the text.
    KeptDrawing::draw(
        g, key,
        [&] { return KeptDrawing::textBounds(fitted, text, area, justification, true).expanded(1.2f); },
        [&](juce::Graphics& target)
        {
            target.setFont(fitted);
            target.setColour(halo);
            for (const auto offset : offsets)
                target.drawText(text, area + offset, justification, true);
            // The text goes on last so that the halo stays behind the letters.
            target.setColour(textColour);
            target.drawText(text, area, justification, true);
        });
    // Leaves g with the text colour and the caller's own font rather than the fitted one.
    g.setColour(textColour);
    g.setFont(font);
}

void VectorLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    const float h = atLeastZero((float)button.getHeight() - 2.0f);
    const juce::Rectangle<float> area{1.0f, 1.0f, atLeastZero((float)button.getWidth() - 2.0f), h};
    // A button 28 pixels high has h = 26 and a corner of 8.32; from h = 37.5 the radius stays at
    // 12.
    const float corner = std::min(0.32f * h, 12.0f);
    drawGlowBox(g, area, corner, button.getToggleState() || down);
    // The hover wash is left out while the button is down, since the lit box already shows the
    // press.
    if (highlighted && !down)
    {
        g.setColour(accent(0.06f));
        g.fillRoundedRectangle(area, corner);
    }
}

juce::Font VectorLookAndFeel::getTextButtonFont(juce::TextButton&, int buttonHeight)
{
    return themeFont(std::min(0.5f * (float)buttonHeight, 15.0f));
}

void VectorLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const bool on = button.getToggleState();
    // A toggled button ignores its own text colour and takes theme colour 1, with about twice the
    // halo.
    auto colour = on ? themeColour(1) : button.findColour(juce::TextButton::textColourOffId);
    // Multiplying the alpha keeps any transparency the colour already had, which setting it would
    // discard.
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.4f);
    drawGlowText(
        g, button.getButtonText(),
        {4.0f, 0.0f, atLeastZero((float)button.getWidth() - 8.0f), atLeastZero((float)button.getHeight())},
        juce::Justification::centred, colour, on ? 0.45f : 0.22f);
}

void VectorLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    const float w = (float)width, h = (float)height;
    g.setColour(accent(0.07f));
    g.fillRoundedRectangle(0.5f, 0.5f, w - 1.0f, h - 1.0f, 6.0f);
    g.setColour(accent(0.3f));
    // The 1.5 pixel stroke is centred on its path, so an inset of 1.25 puts its outer edge at 0.5,
    // flush with the fill.
    g.drawRoundedRectangle(1.25f, 1.25f, atLeastZero(w - 2.5f), atLeastZero(h - 2.5f), 6.0f, 1.5f);
}

void VectorLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                              juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child component. Without focus, the thin line from
    // fillTextEditorBackground is the only outline.
    if (!editor.hasKeyboardFocus(true))
        return;
    g.setColour(accent(0.85f));
    g.drawRoundedRectangle(1.0f, 1.0f, (float)width - 2.0f, (float)height - 2.0f, 6.0f, 2.0f);
}

void VectorLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // The window colour has to go down first, because the accent wash over it is only 6 percent
    // strong.
    g.fillAll(uiColour(0));
    g.setColour(accent(0.06f));
    g.fillRect(0, 0, width, height);
    g.setColour(accent(0.35f));
    g.drawRect(0, 0, width, height, 1);
}

juce::Font VectorLookAndFeel::getPopupMenuFont()
{
    return themeFont(15.0f);
}

void VectorLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                     int, int, juce::ComboBox&)
{
    const float w = (float)width, h = (float)height;
    drawGlowBox(g, {0.5f, 0.5f, w - 1.0f, h - 1.0f}, std::min(0.3f * h, 10.0f), isButtonDown);
    // The arrow is centred 18 pixels from the right edge: at width 120 it spans 97 to 107.
    const float x0 = w - 18.0f;
    juce::Path chevron;
    chevron.startNewSubPath(x0 - 5.0f, h / 2.0f - 2.5f);
    chevron.lineTo(x0, h / 2.0f + 2.5f);
    chevron.lineTo(x0 + 5.0f, h / 2.0f - 2.5f);
    g.setColour(themeColour(0));
    g.strokePath(chevron, juce::PathStrokeType(1.6f));
}

juce::Font VectorLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return themeFont(std::min(0.55f * (float)box.getHeight(), 15.0f));
}

void VectorLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Keeps the right-hand side for the arrow of drawComboBox: a box 120 wide gets a label from 8
    // to 98. Moving the arrow means adjusting this width.
    label.setBounds(8, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void VectorLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    const float w = (float)label.getWidth(), h = (float)label.getHeight();
    // A frame goes round labels with a visible outline colour and round those sitting directly in
    // a slider, such as its value box.
    if (label.findColour(juce::Label::outlineColourId).getAlpha() != 0 ||
        dynamic_cast<juce::Slider*>(label.getParentComponent()) != nullptr)
        drawGlowBox(g, {0.5f, 0.5f, atLeastZero(w - 1.0f), atLeastZero(h - 1.0f)}, 6.0f, false);
    // During editing the label's text editor shows the text, so drawing it here would double it.
    if (label.isBeingEdited())
        return;
    g.setFont(getLabelFont(label));
    auto colour = label.findColour(juce::Label::textColourId);
    if (!label.isEnabled())
        colour = colour.withMultipliedAlpha(0.5f);
    // The left border is applied on both sides: a width of 80 with a border of 5 leaves 70 for the
    // text.
    const float left = (float)label.getBorderSize().getLeft();
    drawGlowText(g, label.getText(), {left, 0.0f, atLeastZero(w - 2.0f * left), atLeastZero(h)},
                 label.getJustificationType(), colour, 0.3f);
}

juce::Font VectorLookAndFeel::getLabelFont(juce::Label& label)
{
    return label.getFont();
}

void VectorLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused(minSliderPos, maxSliderPos);
    // Only the plain horizontal style is drawn here; the others fall back to LookAndFeel_V4.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }
    // sliderPos is a pixel coordinate, not a proportion, so the filled length is its distance from
    // x: 60 with x = 10 gives 50.
    const float fx = (float)x, cy = (float)y + (float)height / 2.0f, value = sliderPos - fx;
    g.setColour(accent(0.15f));
    g.fillRoundedRectangle(fx, cy - 3.0f, (float)width, 6.0f, 3.0f);
    g.setColour(accent(0.25f));
    g.fillRoundedRectangle(fx, cy - 5.0f, value, 10.0f, 5.0f);
    g.setColour(themeColour(0));
    g.fillRoundedRectangle(fx, cy - 3.0f, value, 6.0f, 3.0f);
    g.setColour(accent(0.3f));
    g.fillEllipse(sliderPos - 11.0f, cy - 11.0f, 22.0f, 22.0f);
    g.setColour(themeColour(1));
    g.fillEllipse(sliderPos - 7.0f, cy - 7.0f, 14.0f, 14.0f);
}

void VectorLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float position, float startAngle, float endAngle, juce::Slider&)
{
    // The 8 pixel margin per side holds the glow: the 12 pixel stroke and the thumb both reach 6
    // pixels beyond the radius.
    const float w = atLeastZero((float)width - 16.0f), h = atLeastZero((float)height - 16.0f);
    const float cx = (float)x + 8.0f + w / 2.0f, cy = (float)y + 8.0f + h / 2.0f, r = std::min(w, h) / 2.0f;
    const float angle = startAngle + position * (endAngle - startAngle);
    juce::Path track, value;
    track.addCentredArc(cx, cy, r, r, 0.0f, startAngle, endAngle, true);
    value.addCentredArc(cx, cy, r, r, 0.0f, startAngle, angle, true);
    g.setColour(accent(0.15f));
    g.strokePath(track, roundStroke(6.0f));
    g.setColour(accent(0.25f));
    g.strokePath(value, roundStroke(12.0f));
    g.setColour(themeColour(0));
    g.strokePath(value, roundStroke(5.0f));
    g.setColour(themeColour(1));
    // Angles run clockwise from the top, hence sine for x and minus cosine for y: angle 0 puts the
    // thumb at (cx, cy - r), a quarter turn at (cx + r, cy).
    g.fillEllipse(cx + std::sin(angle) * r - 6.0f, cy - std::cos(angle) * r - 6.0f, 12.0f, 12.0f);
}

} // namespace quorvane

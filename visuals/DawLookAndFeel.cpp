/*
 * Paints buttons, text fields, popup menus, combo boxes, slider value labels and sliders in one of
 * two styles, picked by slate() at the time of the call. Nothing is cached between calls, so a
 * changed theme index takes effect at the next paint. A button is painted in two steps, background
 * then text, and both ask isTab so that the face and the room left for its lamp agree. Fonts are
 * chosen in the get...Font methods, which the painting and layout code here calls too, so measured
 * and drawn text match.
 */
#include "ThemeDrawing.h"
#include "ThemeLookAndFeels.h"
#include "ThemePalette.h"
#include "platform/ui/FontOptions.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
bool slate() noexcept
{
    return currentThemeIndex == themeSlate;
}

// Margins are subtracted from component sizes throughout, so a very small component would
// otherwise yield a negative width or height.
float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

juce::Font defaultFont(float height, bool bold)
{
    return FontOptions()
        .withHeight(height)
        .withStyleFlags(bold ? juce::Font::bold : juce::Font::plain)
        .toFont();
}

void strokeArc(juce::Graphics& g, float cx, float cy, float radius, float from, float to, juce::Colour colour,
               float thickness)
{
    juce::Path arc;
    arc.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
    g.setColour(colour);
    // Butt ends stop the stroke exactly at the given angles; rounded ones would push a value arc
    // past the value it shows.
    g.strokePath(arc,
                 juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
} // namespace

bool DawLookAndFeel::isTab(const juce::Button& button)
{
    // One sign is enough: a radio group, a "tab" property whatever its value, or a width under 64
    // pixels. A plain button resized from 64 to 63 pixels therefore changes its look.
    return button.getRadioGroupId() != 0 || button.getProperties().contains("tab") || button.getWidth() < 64;
}

void DawLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool highlighted, bool down)
{
    const float maxFace = slate() ? 26.0f : 22.0f;
    const float bw = atLeastZero((float)button.getWidth() - 4.0f),
                bh = atLeastZero((float)button.getHeight() - 2.0f);
    // The face stops growing at maxFace and is centred in the rest: a slate button 40 high has bh
    // 38 and fh 26, so the face starts at 1 + 12 / 2 = 7.
    const float fh = std::min(maxFace, bh);
    const bool tab = isTab(button);
    const auto lit = slate() ? (tab ? themeColour(0) : juce::Colour(0xff8fe04au)) : themeColour(2);
    drawDawButtonFace(g, {2.0f, 1.0f + (bh - fh) / 2.0f, bw, fh}, button.getToggleState(), highlighted, down,
                      lit, slate() && !tab);
}

juce::Font DawLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const bool session = currentThemeIndex == themeSession;
    auto font = defaultFont(std::min(0.48f * (float)buttonHeight, session ? 11.5f : 12.0f), true);
    const float textWidth = stringWidth(font, button.getButtonText());
    const float available = (float)button.getWidth() - (slate() ? 26.0f : 10.0f);
    // Long text shrinks in proportion, but to no less than 0.65 of the height: 80 pixels of text
    // in 60 gives a factor of 0.75. The floor also covers a button narrower than its margin, where
    // available is negative.
    if (textWidth > available && textWidth > 0.0f)
        font.setHeight(font.getHeight() * std::max(available / textWidth, 0.65f));
    return font;
}

void DawLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const bool tab = isTab(button);
    auto colour = uiColour(3);
    if (button.getToggleState())
        colour = slate() ? (tab ? uiColour(8) : juce::Colour(0xffeaf0f2u)) : juce::Colour(0xff111111u);
    // Applied after the colour is chosen, so a disabled button still shows whether it is on.
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.4f);
    const float W = (float)button.getWidth(), H = (float)button.getHeight();
    juce::Rectangle<float> area{4.0f, 0.0f, atLeastZero(W - 8.0f), atLeastZero(H)};
    if (slate() && !tab)
        area = {16.0f, 0.0f, atLeastZero(W - 20.0f), H}; // room for the lamp
    g.setColour(colour);
    g.drawText(button.getButtonText(), area, juce::Justification::centred, false);
}

void DawLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    drawDawBox(g, {0.5f, 0.5f, (float)width - 1.0f, (float)height - 1.0f}, false);
}

void DawLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true counts focus held by a child component as the editor's own.
    if (!editor.hasKeyboardFocus(true))
        return;
    g.setColour(slate() ? themeColour(0) : themeColour(1));
    g.drawRect(0, 0, width, height, 1);
}

void DawLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(juce::Colour(slate() ? 0xff353d42u : 0xffd6d6d6u));
    g.setColour(juce::Colour(slate() ? 0xff15191bu : 0xff6a6a6au));
    g.drawRect(0, 0, width, height, 1);
}

juce::Font DawLookAndFeel::getPopupMenuFont()
{
    return defaultFont(13.0f, false);
}

void DawLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox&)
{
    const float W = (float)width, H = (float)height;
    // A box taller than 25 pixels keeps a 24 pixel face, centred on the same middle line as the
    // arrow.
    const float bh = std::min(24.0f, H - 1.0f);
    drawDawBox(g, {0.5f, 0.5f + (H - 1.0f - bh) / 2.0f, W - 1.0f, bh}, false);
    const float cx = W - 12.0f, cy = H / 2.0f;
    juce::Path arrow;
    arrow.addTriangle(cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour(slate() ? themeColour(0) : juce::Colour(0xff222222u));
    g.fillPath(arrow);
}

juce::Font DawLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return defaultFont(std::min(0.48f * (float)box.getHeight(), 12.5f), slate());
}

void DawLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Keeps the text clear of the arrow: at a width of 100 the label ends at 83, and the arrow
    // drawn by drawComboBox starts at 84.
    label.setBounds(5, 1, box.getWidth() - 22, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void DawLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    // Only a label sitting directly in a slider, its value box, gets the look below.
    if (dynamic_cast<juce::Slider*>(label.getParentComponent()) == nullptr)
    {
        LookAndFeel_V2::drawLabel(g, label);
        return;
    }
    const juce::Rectangle<float> area{10.0f, 1.0f, atLeastZero((float)label.getWidth() - 20.0f),
                                      atLeastZero((float)label.getHeight() - 2.0f)};
    if (slate())
        drawDawBox(g, area, false);
    // During editing the label's text editor shows the text, so drawing it here as well would
    // double it.
    if (label.isBeingEdited())
        return;
    g.setColour(slate() ? themeColour(0) : juce::Colour(0xff111111u));
    g.setFont(defaultFont(11.5f, slate()));
    g.drawText(label.getText(), area, juce::Justification::centred, false);
}

void DawLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float p,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    juce::ignoreUnused(minSliderPos, maxSliderPos);
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, p, 0.0f, 0.0f, style, slider);
        return;
    }
    const float fx = (float)x, cy = (float)y + (float)height / 2.0f;
    if (slate())
    {
        drawDawBox(g, {fx, cy - 2.5f, (float)width, 5.0f}, false);
        g.setColour(themeColour(0).withAlpha(0.85f));
        // The filled part runs from the left end to the thumb; with p left of the track its width
        // is zero rather than negative.
        g.fillRect(std::min(p, fx), cy - 1.0f, atLeastZero(p - fx), 2.0f);
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        // The thumb's shadow, 1.5 pixels lower than the thumb, must go down before it.
        g.fillRoundedRectangle(p - 6.0f, cy - 8.5f, 12.0f, 20.0f, 2.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xffb3bcc2u), 0.0f, cy - 10.0f,
                                               juce::Colour(0xff5d676eu), 0.0f, cy + 10.0f, false));
        g.fillRoundedRectangle(p - 6.0f, cy - 10.0f, 12.0f, 20.0f, 2.0f);
        g.setColour(juce::Colour(0xff15191bu));
        g.drawRoundedRectangle(p - 6.0f, cy - 10.0f, 12.0f, 20.0f, 2.0f, 1.0f);
        g.fillRect(p - 4.0f, cy - 0.75f, 8.0f, 1.5f);
        return;
    }
    g.setColour(juce::Colour(0xff7a7a7au));
    g.fillRect(fx, cy - 2.0f, (float)width, 4.0f);
    g.setColour(themeColour(0));
    g.fillRect(std::min(p, fx), cy - 2.0f, atLeastZero(p - fx), 4.0f);
    juce::Path marker;
    // The tip touches the track's lower edge at cy + 2, so the marker hangs below the track and
    // leaves the fill visible.
    marker.addTriangle(p - 5.0f, cy + 9.0f, p + 5.0f, cy + 9.0f, p, cy + 2.0f);
    g.setColour(juce::Colour(0xff111111u));
    g.fillPath(marker);
}

void DawLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float t,
                                      float a0, float a1, juce::Slider&)
{
    // The margin leaves room for what lies outside the radius: the slate dots reach r + 2.5. A 60
    // pixel square gives r = 21 there, so they end at 23.5 of the 30 available.
    const float k = slate() ? 9.0f : 12.0f;
    const float w = atLeastZero((float)width - 2.0f * k), h = atLeastZero((float)height - 2.0f * k);
    const float r = std::min(w, h) / 2.0f, cx = (float)x + k + w / 2.0f, cy = (float)y + k + h / 2.0f;
    // Angles run clockwise from twelve o'clock, hence sin for x and minus cos for y below.
    const float a = a0 + t * (a1 - a0);
    if (!slate())
    {
        strokeArc(g, cx, cy, r, a0, a1, juce::Colour(0xff8a8a8au), 3.0f);
        strokeArc(g, cx, cy, r, a0, a, themeColour(0), 3.0f);
        juce::Path pointer;
        pointer.startNewSubPath(cx, cy);
        pointer.lineTo(cx + std::sin(a) * r, cy - std::cos(a) * r);
        g.setColour(juce::Colour(0xff111111u));
        g.strokePath(pointer,
                     juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    g.setColour(juce::Colours::white.withAlpha(0.28f));
    // Eleven dots mark ten equal steps, both ends included.
    for (int i = 0; i <= 10; ++i)
    {
        const float b = a0 + (a1 - a0) * (float)i / 10.0f;
        g.fillEllipse(cx + std::sin(b) * (r + 1.5f) - 1.0f, cy - std::cos(b) * (r + 1.5f) - 1.0f, 2.0f, 2.0f);
    }
    // Small knobs collapse: the track and the cap shrink to nothing instead of turning inside out.
    const float track = atLeastZero(r - 3.0f), q = atLeastZero(r - 7.0f);
    strokeArc(g, cx, cy, track, a0, a1, juce::Colour(0xff1e2427u), 2.0f);
    strokeArc(g, cx, cy, track, a0, a, themeColour(0), 2.0f);
    // With a radius of 7 or less there is no cap to carry a pointer: a 30 pixel square has r = 6
    // and shows only dots and track.
    if (q <= 0.0f)
        return;
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(cx - q, cy - q + 2.0f, 2.0f * q, 2.0f * q);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4d565cu), cx, cy - q, juce::Colour(0xff1c2124u),
                                           cx, cy + q, false));
    g.fillEllipse(cx - q, cy - q, 2.0f * q, 2.0f * q);
    g.setColour(juce::Colour(0xff0f1214u));
    g.drawEllipse(cx - q, cy - q, 2.0f * q, 2.0f * q, 1.0f);
    juce::Path pointer;
    // Built around the origin pointing up, starting 2 pixels inside the rim: for q = 14 it spans y
    // from -12 to -3.6. It has to be rotated before it is moved to the centre, or it would swing
    // around the component's corner.
    pointer.addRectangle(-1.0f, 2.0f - q, 2.0f, 0.6f * q);
    g.setColour(juce::Colour(0xffe8eef0u));
    g.fillPath(pointer, juce::AffineTransform::rotation(a).translated(cx, cy));
}

} // namespace quorvane

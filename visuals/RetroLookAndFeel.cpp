/*
 * Paints buttons, menus, text editors, combo boxes and sliders as chunky black-edged pieces with
 * hard drop shadows and bright fills. Buttons and combo boxes share drawRetroButtonFace, which
 * hands the painting to KeptDrawing under a key made of the values the painter reads; button text
 * goes the same way with its own key. A new input to one of those painters must therefore join its
 * key too. The sliders are drawn directly, layer over layer from the black base to the thumb or
 * pointer, so their drawing order decides what stays visible.
 */
#include "KeptDrawing.h"
#include "ThemeDrawing.h"
#include "ThemeFonts.h"
#include "ThemeLookAndFeels.h"
#include "ThemePalette.h"
#include "platform/ui/FontOptions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane
{

namespace
{
const juce::Colour yellow{0xffffd500u};
const juce::Colour retroInk{0xff111111u};
const juce::Colour cream{0xfff4f4f0u};
const juce::Colour plum{0xff2a2836u};
constexpr std::array<juce::uint32, 5> stripeColours = {0xffc41e3au, 0xffff5800u, 0xffffd500u, 0xff009e60u,
                                                       0xff0051bau};

float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

// The raised face stands on a black plate 3 pixels lower. When pressed, the plate is left out and
// the face drops 2 pixels, so it seems to sink onto it.
void paintRetroButtonFace(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour face, bool pressed)
{
    const float x = r.getX(), w = r.getWidth(), h = r.getHeight();
    // The corner radius follows the height up to a limit: a height of 20 gives 6, and from about
    // 33 on it stays 10.
    const float c = std::min(0.3f * h, 10.0f);
    if (!pressed)
    {
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(x, r.getY() + 3.0f, w, h, c);
    }
    const float y = pressed ? r.getY() + 2.0f : r.getY();
    g.setColour(face);
    g.fillRoundedRectangle(x, y, w, h, c);
    {
        juce::Graphics::ScopedSaveState saved(g);
        // Keeps the gloss and the bottom shade inside the face's box; the clip ends with this
        // block, so the outline below can reach a pixel beyond it.
        g.reduceClipRegion(juce::Rectangle<float>(x, y, w, h).toNearestInt());
        g.setColour(juce::Colours::white.withAlpha(0.22f));
        // The gloss loses 4 pixels of its 38 percent share, which would turn negative for faces
        // lower than about 10.5 pixels, hence the clamp.
        g.fillRoundedRectangle(x + 2.0f, y + 2.0f, atLeastZero(w - 4.0f), atLeastZero(0.38f * h - 4.0f),
                               0.7f * c);
        g.setColour(juce::Colours::black.withAlpha(0.22f));
        g.fillRect(x, y + 0.78f * h, w, 0.22f * h);
    }
    // Drawn after gloss and shade, so the black edge runs unbroken over their ends.
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(x, y, w, h, c, 2.0f);
}
} // namespace

void drawRetroButtonFace(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour face, bool pressed)
{
    // Every button's face is drawn again with each paint of the editor over the same pixels: it is put back.
    KeptDrawing::Key key;
    // Box, colour and pressed state are what the painter depends on. Leaving one out would let two
    // different faces share a key.
    key.add(r).add(face).add((int)pressed);
    // The bounds must hold the whole picture: 3 pixels more below for the plate, which also covers
    // the 2 pixel drop when pressed, and 1.5 around for the outer half of the outline.
    KeptDrawing::draw(
        g, key, [&] { return r.withHeight(r.getHeight() + 3.0f).expanded(1.5f); },
        [&](juce::Graphics& target) { paintRetroButtonFace(target, r, face, pressed); });
    // Black is the colour the painter ends with, so g is left with it whichever target the painter
    // drew to.
    g.setColour(juce::Colours::black);
}

void RetroLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    const float W = (float)button.getWidth(), H = (float)button.getHeight();
    // The room below is for the plate: a button 30 high gets a face from 1.5 to 26, and its plate
    // ends at 29, still inside the button.
    const juce::Rectangle<float> face{1.5f, 1.5f, atLeastZero(W - 3.0f),
                                      atLeastZero(atLeastZero(H - 3.0f) - 2.5f)};
    const bool on = button.getToggleState();
    auto colour = on ? yellow : plum;
    // A button that is on keeps its full yellow under the mouse; the lighter shade is for those
    // that are off.
    if (highlighted && !on)
        colour = colour.brighter(0.15f);
    drawRetroButtonFace(g, face, colour, down);
}

// Measures the text at the normal size and, if it is too wide, scales the height by the missing
// share and drops the extra kerning. With 66 pixels available, a text of 88 is scaled by 0.75; one
// of 132 would need 0.5 but stops at 0.6, so very long texts can still be wider than the button.
juce::Font RetroLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const auto font =
        themeTypefaceFont(typefaceLilitaOne, std::min(0.6f * (float)buttonHeight, 19.0f), 0.04f);
    const float textWidth = stringWidth(font, button.getButtonText());
    const float available = (float)button.getWidth() - 14.0f;
    // On a button narrower than 14 pixels the available width is negative and even an empty text
    // exceeds it; the second test then prevents a division by zero.
    if (textWidth > available && textWidth > 0.0f)
        return themeTypefaceFont(typefaceLilitaOne, font.getHeight() * std::max(available / textWidth, 0.6f),
                                 0.0f);
    return font;
}

void RetroLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const bool on = button.getToggleState();
    auto colour = on ? retroInk : button.findColour(juce::TextButton::textColourOffId);
    if (!button.isEnabled())
        colour = colour.withMultipliedAlpha(0.4f);
    const float w = atLeastZero((float)button.getWidth() - 8.0f),
                h = atLeastZero((float)button.getHeight() - 4.0f);
    const float dy = down ? 2.0f : 0.0f; // the text sinks with the face
    // Read back from g, so the key, the bounds and the target's text use the font set above.
    const auto font = g.getCurrentFont();
    const auto text = button.getButtonText();
    const juce::Rectangle<float> area(4.0f, dy, w, h), shadow(5.5f, dy + 1.5f, w, h);
    KeptDrawing::Key key;
    // The pressed state needs no entry of its own, since it already moves the area by 2 pixels.
    // The on state does, because it decides whether the shadow is drawn.
    key.add(text).add(font).add(area).add(colour).add((int)on);
    KeptDrawing::draw(
        g, key,
        [&]
        {
            const auto bounds =
                KeptDrawing::textBounds(font, text, area, juce::Justification::centred, false);
            // Joins the text's bounds with a copy moved by the shadow's offset; without it the
            // shadow's right and bottom edges could be cut off.
            return bounds.getUnion(bounds + juce::Point<float>(1.5f, 1.5f));
        },
        [&](juce::Graphics& target)
        {
            if (!on)
            {
                target.setColour(juce::Colours::black.withAlpha(0.6f));
                target.drawText(text, shadow, juce::Justification::centred, false);
            }
            target.setColour(colour);
            target.drawText(text, area, juce::Justification::centred, false);
        });
    // Leaves the text colour current in g, even if the painter drew to another target.
    g.setColour(colour);
}

void RetroLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(uiColour(5));
    g.fillRoundedRectangle(0.0f, 0.0f, (float)width, (float)height, 6.0f);
}

void RetroLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                             juce::TextEditor& editor)
{
    g.setColour(editor.hasKeyboardFocus(true) ? yellow : juce::Colours::black);
    // A 2 pixel line centred one pixel inside the edge stays wholly within the editor.
    g.drawRoundedRectangle(1.0f, 1.0f, (float)width - 2.0f, (float)height - 2.0f, 6.0f, 2.0f);
}

void RetroLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(uiColour(1));
    drawRetroStripes(g, {0.0f, 0.0f, (float)width, 4.0f});
    g.setColour(juce::Colours::black);
    // Drawn after the stripes, the border covers the upper 2 of their 4 pixels.
    g.drawRect(0, 0, width, height, 2);
}

juce::Font RetroLookAndFeel::getPopupMenuFont()
{
    return themeTypefaceFont(typefaceLilitaOne, 17.0f, 0.03f);
}

// Borrows the button face in its off colour, so an open or pressed box sinks like a button. The
// arrow stays where it is.
void RetroLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int, int,
                                    int, int, juce::ComboBox&)
{
    const float W = (float)width, H = (float)height;
    // The face ends 3.5 pixels above the bottom edge, and its plate, 3 pixels lower, still fits.
    drawRetroButtonFace(g, {1.5f, 1.0f, W - 3.0f, H - 4.5f}, plum, isButtonDown);
    const float ax = W - 16.0f, ay = 0.45f * H;
    juce::Path arrow;
    arrow.addTriangle(ax - 5.0f, ay - 3.0f, ax + 5.0f, ay - 3.0f, ax, ay + 3.0f);
    g.setColour(yellow);
    g.fillPath(arrow);
}

juce::Font RetroLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return themeTypefaceFont(typefaceLilitaOne, std::min(0.62f * (float)box.getHeight(), 17.0f), 0.03f);
}

void RetroLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // Leaves 20 pixels free on the right for the arrow and 4 at the bottom, where the plate shows
    // below the face.
    label.setBounds(8, 0, box.getWidth() - 28, box.getHeight() - 4);
    label.setFont(getComboBoxFont(box));
}

juce::Font RetroLookAndFeel::getLabelFont(juce::Label& label)
{
    // A label whose parent is a slider is its value box and gets the pixel font, sized to its
    // height up to 20. Other labels keep the font they were given.
    if (dynamic_cast<juce::Slider*>(label.getParentComponent()) != nullptr)
        return themeTypefaceFont(typefaceVT323, std::min(0.9f * (float)label.getHeight(), 20.0f), 0.02f);
    return label.getFont();
}

void RetroLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float p,
                                        float minSliderPos, float maxSliderPos,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused(minSliderPos, maxSliderPos);
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, p, 0.0f, 0.0f, style, slider);
        return;
    }
    const float fx = (float)x, W = (float)width, cy = (float)y + (float)height / 2.0f;
    g.setColour(juce::Colours::black);
    // Two pixels larger than the track on each side, so a black rim stays visible once the track
    // is painted over it.
    g.fillRoundedRectangle(fx - 2.0f, cy - 8.0f, atLeastZero(W + 4.0f), 16.0f, 7.0f);
    g.setColour(uiColour(5));
    g.fillRoundedRectangle(fx, cy - 6.0f, W, 12.0f, 6.0f);
    {
        // The stripes lie under the whole track; the clip shows those under the value part.
        juce::Graphics::ScopedSaveState saved(g);
        // A value position left of the track gives a clip of zero width, so no stripe or highlight
        // shows.
        g.reduceClipRegion(juce::roundToInt(std::min(p, fx)), juce::roundToInt(cy - 6.0f),
                           juce::roundToInt(atLeastZero(p - fx)), 12);
        // Stripes share the track in fifths but stay at least 8 pixels wide: a track of 100 gets
        // five of 20, one of 30 gets four of 8, the last cut off by the clip.
        const float s = std::max(W / 5.0f, 8.0f);
        for (int i = 0; (float)i * s < W; ++i)
        {
            // The remainder keeps the index inside the table even if rounding lets a sixth stripe
            // start just before the end.
            g.setColour(juce::Colour(stripeColours[(size_t)(i % 5)]));
            g.fillRect(fx + (float)i * s, cy - 6.0f, s + 0.5f, 12.0f);
        }
        g.setColour(juce::Colours::white.withAlpha(0.25f));
        g.fillRect(fx, cy - 5.0f, p - fx, 3.0f);
    }
    g.setColour(juce::Colours::black);
    // The thumb's shadow is the same circle moved 1 pixel right and 3 down, so it must come before
    // the cream disc.
    g.fillEllipse(p - 11.0f, cy - 9.0f, 24.0f, 24.0f);
    g.setColour(cream);
    g.fillEllipse(p - 12.0f, cy - 12.0f, 24.0f, 24.0f);
    g.setColour(juce::Colours::black);
    g.drawEllipse(p - 12.0f, cy - 12.0f, 24.0f, 24.0f, 2.0f);
    g.setColour(juce::Colour(0xffc41e3au));
    g.fillEllipse(p - 4.0f, cy - 4.0f, 8.0f, 8.0f);
}

void RetroLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float t,
                                        float a0, float a1, juce::Slider&)
{
    const float w = atLeastZero((float)width - 16.0f), h = atLeastZero((float)height - 16.0f);
    const float cx = (float)x + 8.0f + w / 2.0f, cy = (float)y + 8.0f + h / 2.0f, r = std::min(w, h) / 2.0f;
    // The value's angle lies between the two ends in proportion to t: with ends at -2 and 2
    // radians, t = 0.75 gives 1.
    const float a = a0 + t * (a1 - a0);
    juce::Path track, value;
    track.addCentredArc(cx, cy, r, r, 0.0f, a0, a1, true);
    value.addCentredArc(cx, cy, r, r, 0.0f, a0, a, true);
    g.setColour(juce::Colours::black);
    g.strokePath(track,
                 juce::PathStrokeType(10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Narrower than the black stroke by 3, this leaves a rim of 1.5 on both sides. The rounded
    // black caps also show beyond its flat ends.
    g.setColour(uiColour(5));
    g.strokePath(track, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour(yellow);
    g.strokePath(value, juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    const float k = 0.66f * r;
    g.setColour(juce::Colours::black);
    g.fillEllipse(cx - k + 2.0f, cy - k + 3.0f, 2.0f * k, 2.0f * k);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3848u), cx, cy - k, juce::Colour(0xff1c1a26u),
                                           cx, cy + k, false));
    g.fillEllipse(cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour(juce::Colours::black);
    g.drawEllipse(cx - k, cy - k, 2.0f * k, 2.0f * k, 2.0f);
    g.setColour(cream);
    // Angles run clockwise from the top, so x takes the sine and y the negative cosine: angle 0
    // points straight up. The line runs from 20 to 80 percent of the knob's radius.
    g.drawLine(cx + std::sin(a) * 0.2f * k, cy - std::cos(a) * 0.2f * k, cx + std::sin(a) * 0.8f * k,
               cy - std::cos(a) * 0.8f * k, 3.5f);
}

} // namespace quorvane

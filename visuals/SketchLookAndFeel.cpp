/*
 * Draws the controls as pencil sketches: hatching for state and value, paper-coloured fills to
 * hide what lies beneath, and wobbly outlines on top. Most painters take one seed from
 * componentSeed and add a small offset for each part, so parts of one control differ yet stay the
 * same between repaints. The order from hatch to paper to outline is what makes thumbs and knobs
 * look solid. Fonts come from one handwriting typeface, sized to the control, and the combo box
 * uses the same font method for its label.
 */
#include "FittedText.h"
#include "ThemeDrawing.h"
#include "ThemeFonts.h"
#include "ThemeLookAndFeels.h"
#include "platform/ui/FontOptions.h"

#include <algorithm>
#include <cmath>

// Strokes are seeded from each control's name, text and bounds, never a clock or a counter, so a control
// repaints with exactly the same pencil lines.
namespace quorvane
{

namespace
{
float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

juce::Font gochi(float height, float kerning)
{
    return themeTypefaceFont(typefaceGochiHand, height, kerning);
}

// True for a slider's value box, which is a label placed directly in the slider.
bool inSlider(const juce::Component& c)
{
    return dynamic_cast<const juce::Slider*>(c.getParentComponent()) != nullptr;
}
} // namespace

void SketchLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    // The outline is set 4 pixels in on each side, leaving room for strokes that overshoot their
    // corners.
    const float W = atLeastZero((float)button.getWidth() - 8.0f),
                H = atLeastZero((float)button.getHeight() - 8.0f);
    // The text serves as salt, so two buttons alike in name, position and width but with different
    // captions get different strokes.
    const int seed = componentSeed(button, button.getButtonText().hashCode());
    const juce::Rectangle<float> hatch{5.0f, 5.0f, atLeastZero(W - 2.0f), atLeastZero(H - 2.0f)};
    // On or pressed gives dense dark hatching, and the mouse over it a loose faint one. The first
    // test wins, so hovering doesn't change a button that is on.
    if (button.getToggleState() || down)
        drawHatchFill(g, hatch, 3.2f, 35.0f, 1.0f, 0.55f, seed + 5);
    else if (highlighted)
        drawHatchFill(g, hatch, 6.0f, 35.0f, 0.8f, 0.25f, seed + 5);
    drawSketchQuad(g, juce::Rectangle<float>{4.0f, 4.0f, W, H}, 1.4f, 0.85f, seed);
}

juce::Font SketchLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    const auto font = gochi(std::min((float)buttonHeight * 0.66f, 22.0f), 0.02f);
    const float textWidth = stringWidth(font, button.getButtonText());
    // With a width of 74, 60 pixels are available: a text of 75 is scaled by 0.8, and the factor
    // stops at 0.6. The second test below avoids dividing by zero for an empty text on a very
    // narrow button.
    const float available = (float)button.getWidth() - 14.0f;
    if (textWidth > available && textWidth > 0.0f)
        return gochi(std::max(available / textWidth, 0.6f) * font.getHeight(), 0.0f);
    return font;
}

void SketchLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float W = atLeastZero((float)button.getWidth() - 10.0f), H = atLeastZero((float)button.getHeight());
    const auto text = button.getButtonText();
    // A text too wide for its box is drawn narrower or smaller instead of running past it.
    g.setFont(fittedFont(getTextButtonFont(button, button.getHeight()), text, W));
    // The same box moved to another corner, so the halo copies and the text are centred alike.
    const auto at = [&](float x, float y) { return juce::Rectangle<float>(x, y, W, H); };
    if (button.getToggleState())
    {
        // Four paper-coloured copies, 1.5 pixels to each side of the text's place, clear a halo in
        // the dense hatching so the ink stays readable. They must come before the ink.
        g.setColour(sketchPaperColour);
        for (const auto area : {at(3.5f, 0.0f), at(5.0f, -1.5f), at(6.5f, 0.0f), at(5.0f, 1.5f)})
            g.drawText(text, area, juce::Justification::centred, false);
    }
    g.setColour(sketchInkColour.withAlpha(button.isEnabled() ? 1.0f : 0.4f));
    g.drawText(text, at(5.0f, 0.0f), juce::Justification::centred, false);
}

void SketchLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(sketchPaperColour);
    g.fillRect(0, 0, width, height);
}

void SketchLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                              juce::TextEditor& editor)
{
    // The seed comes from the size alone, so gaining the focus thickens the same strokes instead
    // of redrawing them in other places.
    drawSketchQuad(g, juce::Rectangle<float>{2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f},
                   editor.hasKeyboardFocus(true) ? 1.8f : 1.2f, 0.8f, width * 17 + height);
}

void SketchLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(sketchPaperColour);
    // No component is passed in here, so the menu's size has to supply the seed.
    drawSketchQuad(g, juce::Rectangle<float>{2.0f, 2.0f, (float)width - 4.0f, (float)height - 4.0f}, 1.3f,
                   0.8f, width * 31 + height);
}

juce::Font SketchLookAndFeel::getPopupMenuFont()
{
    return gochi(21.0f, 0.02f);
}

void SketchLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box)
{
    const int seed = componentSeed(box, 0);
    drawSketchQuad(g, juce::Rectangle<float>{3.0f, 3.0f, (float)width - 6.0f, (float)height - 6.0f}, 1.3f,
                   0.85f, seed);
    const float ax = (float)width - 16.0f, my = (float)height / 2.0f;
    // Two single strokes meet at the lower middle to form the arrow. Their own seeds keep the
    // halves from being mirror copies.
    drawSketchLine(g, {ax - 5.0f, my - 2.5f}, {ax, my + 3.0f}, 1.4f, 0.9f, seed + 1, 1);
    drawSketchLine(g, {ax, my + 3.0f}, {ax + 5.0f, my - 2.5f}, 1.4f, 0.9f, seed + 2, 1);
}

juce::Font SketchLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return gochi(std::min((float)box.getHeight() * 0.8f, 21.0f), 0.02f);
}

void SketchLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label ends 22 pixels from the right edge, just before the arrow, which begins at 21.
    label.setBounds(8, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

juce::Font SketchLookAndFeel::getLabelFont(juce::Label& label)
{
    // The value box gets the handwriting at almost its full height, up to 20; other labels keep
    // their own font.
    if (inSlider(label))
        return gochi(std::min((float)label.getHeight() * 0.95f, 20.0f), 0.02f);
    return label.getFont();
}

void SketchLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float minSliderPos, float maxSliderPos,
                                         juce::Slider::SliderStyle style, juce::Slider& slider)
{
    juce::ignoreUnused(minSliderPos, maxSliderPos);
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, 0.0f, 0.0f, style, slider);
        return;
    }
    const float fx = (float)x, cy = (float)y + (float)height / 2.0f;
    const int seed = componentSeed(slider, 0);
    // Hatches from the start of the track to the value. At or below the start the width is zero,
    // and drawHatchFill returns without drawing.
    drawHatchFill(g, {std::min(sliderPos, fx), cy - 6.0f, atLeastZero(sliderPos - fx), 12.0f}, 2.6f, 60.0f,
                  1.0f, 0.7f, seed + 3);
    drawSketchQuad(g, juce::Rectangle<float>{fx, cy - 6.0f, (float)width, 12.0f}, 1.2f, 0.8f, seed);

    const juce::Rectangle<float> thumb{sliderPos - 11.0f, cy - 11.0f, 22.0f, 22.0f};
    g.setColour(sketchPaperColour);
    // Covers track and hatching beneath the thumb, so it has to come after both.
    g.fillEllipse(thumb);
    {
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path face;
        face.addEllipse(thumb);
        // Cuts the shading to the round thumb, since drawHatchFill by itself clips to a rectangle.
        g.reduceClipRegion(face);
        // Shades the right 55 percent of the thumb: 9.9 and 12.1 of its 22 pixels.
        drawHatchFill(g, {thumb.getX() + 9.9f, thumb.getY(), 12.1f, 22.0f}, 2.4f, 50.0f, 0.9f, 0.6f,
                      seed + 7);
    }
    // Drawn once the clip is gone, because its wandering strokes run partly outside the circle.
    drawSketchEllipse(g, thumb, 1.5f, 0.9f, seed + 9);
}

void SketchLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float position, float startAngle, float endAngle,
                                         juce::Slider& slider)
{
    const float w = atLeastZero((float)width - 16.0f), h = atLeastZero((float)height - 16.0f);
    const float r = std::min(w, h) / 2.0f, cx = (float)x + 8.0f + w / 2.0f, cy = (float)y + 8.0f + h / 2.0f;
    // With ends at -2 and 2 radians, position 0.25 gives -1, and both the value arc and the
    // pointer use this angle.
    const float angle = startAngle + position * (endAngle - startAngle);
    const int seed = componentSeed(slider, 0);
    // A thin faint arc marks the full range, and the thick dark one over it marks the value.
    drawSketchArc(g, cx, cy, r, startAngle, endAngle, 0.9f, 0.45f, seed);
    drawSketchArc(g, cx, cy, r, startAngle, angle, 3.0f, 0.85f, seed + 1);

    const float k = 0.64f * r;
    const juce::Rectangle<float> knob{cx - k, cy - k, 2.0f * k, 2.0f * k};
    // A shadow moved 3 right and 4 down. The knob's paper fill covers most of it, so a rim remains
    // at the lower right: with k = 32 the hatching reaches 4 pixels below the knob.
    drawHatchFill(g, {knob.getX() + 3.0f, knob.getY() + 4.0f + k, 2.0f * k, k}, 3.0f, 0.0f, 0.8f, 0.25f,
                  seed + 4);
    g.setColour(sketchPaperColour);
    g.fillEllipse(knob);
    {
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path face;
        face.addEllipse(knob);
        g.reduceClipRegion(face);
        // Shades the knob's lower right: the box starts 0.1 k right of the centre and 0.5 k above
        // it and ends at the knob's right and bottom edges, with the round clip trimming its
        // corners.
        drawHatchFill(g, {knob.getX() + 1.1f * k, knob.getY() + 0.5f * k, 0.9f * k, 1.5f * k}, 2.6f, 45.0f,
                      0.9f, 0.55f, seed + 5);
    }
    drawSketchEllipse(g, knob, 1.6f, 0.95f, seed + 6);
    const float s = std::sin(angle), c = std::cos(angle);
    // Angle 0 points up and grows clockwise, hence the sine for x and the negative cosine for y.
    // The pointer runs from 15 to 85 percent of the knob's radius, in two passes to make it stand
    // out.
    drawSketchLine(g, {cx + 0.15f * k * s, cy - 0.15f * k * c}, {cx + 0.85f * k * s, cy - 0.85f * k * c},
                   2.2f, 1.0f, seed + 8, 2);
}

} // namespace quorvane

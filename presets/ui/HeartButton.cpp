/*
 * Draws a heart in one of three looks, chosen at paint time from the liked flag and the mouse. The
 * flag is a plain field, so code that changes it has to ask for a repaint.
 */
#include "HeartButton.h"

#include "visuals/ThemePalette.h"

namespace quorvane
{

HeartButton::HeartButton() : juce::Button("LIKE") {}

void HeartButton::paintButton(juce::Graphics& g, bool isMouseOver, bool)
{
    // A 16 x 14 heart centred in the button.
    const float x0 = ((float)getWidth() - 16.0f) / 2.0f;
    const float y0 = ((float)getHeight() - 14.0f) / 2.0f;

    juce::Path heart;
    heart.startNewSubPath(x0 + 8.0f, y0 + 14.0f);
    // The left half, from the bottom tip up to the notch; the next curve mirrors it about x0 + 8,
    // so -2.4 pairs with 18.4 and 0.8 with 15.2.
    heart.cubicTo(x0 - 2.4f, y0 + 7.0f, x0 + 0.8f, y0 - 2.1f, x0 + 8.0f, y0 + 3.08f);
    heart.cubicTo(x0 + 15.2f, y0 - 2.1f, x0 + 18.4f, y0 + 7.0f, x0 + 8.0f, y0 + 14.0f);
    heart.closeSubPath();

    const juce::Colour red(likedRed);
    const juce::PathStrokeType outline(1.6f);

    if (liked)
    {
        g.setColour(red);
        g.fillPath(heart);
    }
    else if (isMouseOver)
    {
        // An alpha of 64 out of 255 is about a quarter of full strength.
        g.setColour(red.withAlpha((juce::uint8)64));
        g.fillPath(heart);
        g.setColour(red);
        g.strokePath(heart, outline);
    }
    else
    {
        g.setColour(uiColour(4));
        g.strokePath(heart, outline);
    }
}

} // namespace quorvane

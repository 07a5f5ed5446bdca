/*
 * Draws one rotary knob: a background track, a coloured arc up to the current value, a disc with a
 * pointer, and the value and label texts. Painting first splits the bounds into a dial and a text
 * area, stacked or side by side depending on outputStyle. The later steps work from those two
 * rectangles, and the arc and the pointer share one proportion, so both end at the same angle.
 */
#include "VocalView.h"

#include "VocalViewDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

VocalView::Knob::~Knob()
{
    formatter = nullptr;
    label = {};
}

void VocalView::Knob::paint(juce::Graphics& g)
{
    const float W = (float)getWidth(), H = (float)getHeight();
    juce::Rectangle<float> dial, textArea;
    if (!outputStyle)
    {
        // The 36 px taken off the height leave room for both texts under the dial. With W = 70 and
        // H = 80 the dial is min(64, 44, 54) = 44 wide, so it sits at x 13, y 2 and the text
        // starts at y 48.
        const float d = std::max(0.0f, std::min({W - 6.0f, H - 36.0f, 54.0f}));
        const float a = std::min(H, d + 4.0f);
        dial = {(W - d) / 2.0f, (a - d) / 2.0f, d, d};
        textArea = {0.0f, a, W, H - a};
    }
    else
    {
        const float s = std::min(W, H);
        dial = {3.0f, 3.0f, std::max(s - 6.0f, 0.0f), std::max(H - 6.0f, 0.0f)};
        textArea = {s + 6.0f, 0.0f, std::max(W - s - 6.0f, 0.0f), H};
    }

    const bool enabled = isEnabled();
    const auto centre = dial.getCentre();
    // Turns negative for a dial narrower than 6 px, which is why the track and the arc test r
    // before drawing.
    const float r = dial.getWidth() / 2.0f - 3.0f;
    const float t = std::max(0.075f * dial.getWidth(), 3.0f);
    // Angles run clockwise from twelve o'clock: the arc starts at 225 degrees, lower left, and
    // covers 270. A proportion of 0.5 therefore points straight up.
    constexpr float start = juce::MathConstants<float>::pi * 1.25f;
    constexpr float sweep = juce::MathConstants<float>::pi * 1.5f;
    const juce::PathStrokeType stroke(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    if (r > 0.0f)
    {
        juce::Path track;
        track.addCentredArc(centre.x, centre.y, r, r, 0.0f, start, start + sweep, true);
        g.setColour(uiColour(2).brighter(0.15f));
        g.strokePath(track, stroke);
    }

    const float p = (float)valueToProportionOfLength(getValue());
    if (p > 0.002f && r > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc(centre.x, centre.y, r, r, 0.0f, start, start + p * sweep, true);
        if (voxui::isVectorTheme())
        {
            g.setColour(colour.withAlpha((juce::uint8)64));
            g.strokePath(arc, juce::PathStrokeType(2.2f * t, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
        }
        g.setColour(enabled ? colour.withAlpha(1.0f) : colour.withAlpha((juce::uint8)77));
        g.strokePath(arc, stroke);
    }

    const auto disc =
        dial.reduced(std::min(t + 5.0f, dial.getWidth() / 2.0f), std::min(t + 5.0f, dial.getHeight() / 2.0f));
    g.setColour(uiColour(0).brighter(0.06f));
    g.fillEllipse(disc);

    const float angle = start + p * sweep;
    // Sine for x and negated cosine for y follow the angle convention of addCentredArc, which
    // keeps the pointer in line with the arc's end.
    const auto at = [&](float k)
    { return juce::Point<float>(centre.x + std::sin(angle) * k * r, centre.y - std::cos(angle) * k * r); };
    g.setColour(enabled ? uiColour(3) : uiColour(4).withAlpha((juce::uint8)128));
    g.drawLine(juce::Line<float>(at(0.22f), at(0.58f)), std::max(0.75f * t, 2.0f));

    juce::String value = juce::String::fromUTF8("\xe2\x80\x94");
    // The formatter is optional and is not called while the knob is disabled; without one the
    // value shows two decimals.
    if (enabled)
        value = formatter ? formatter(getValue()) : juce::String(getValue(), 2);

    if (!outputStyle)
    {
        const float valueHeight = std::min(H - textArea.getY(), 17.0f);
        g.setFont(themeFont(13.0f, juce::Font::bold));
        g.setColour(enabled ? uiColour(3) : uiColour(4).withAlpha((juce::uint8)128));
        g.drawFittedText(value, juce::Rectangle<float>(0.0f, textArea.getY(), W, valueHeight).toNearestInt(),
                         juce::Justification::centred, 1, 0.7f);
        const float rest = std::max(0.0f, H - textArea.getY() - valueHeight);
        g.setFont(themeFont(10.5f, juce::Font::bold));
        g.setColour(uiColour(4));
        g.drawFittedText(label,
                         juce::Rectangle<float>(0.0f, textArea.getY() + valueHeight, W, std::min(rest, 15.0f))
                             .toNearestInt(),
                         juce::Justification::centred, 1, 0.7f);
    }
    else
    {
        auto upper = textArea.withHeight(0.52f * H);
        g.setFont(themeFont(13.0f, juce::Font::bold));
        g.setColour(uiColour(3));
        g.drawText(value, upper, juce::Justification::bottomLeft, true);
        g.setFont(themeFont(10.5f, juce::Font::bold));
        g.setColour(uiColour(4));
        g.drawText(label, textArea.withTrimmedTop(upper.getHeight()), juce::Justification::topLeft, true);
    }
}

} // namespace quorvane

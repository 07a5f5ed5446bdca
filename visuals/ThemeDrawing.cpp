/*
 * Paints glow boxes, panels, button faces, the logo badge and the title bar from the rectangle and
 * flags passed in. The studio helpers ask slate() on each call, so a change of theme takes effect
 * at the next paint with nothing to reset. Shapes are layered, fill first and edges or marks on
 * top, so the order of calls matters. The helpers change the context's current fill and do not
 * restore it.
 */
#include "ThemeDrawing.h"

#include "KeptDrawing.h"
#include "KeptShape.h"
#include "ThemePalette.h"

#include <algorithm>

// The VECTOR glow box and the studio chrome of SLATE (gradients, bevels, lamps) and SESSION (flat, light);
// every theme but SLATE gets the SESSION form.
namespace quorvane
{

namespace
{
bool slate() noexcept
{
    return currentThemeIndex == themeSlate;
}

// The gradient runs from the top to the bottom of r itself; both its points share x = 0 because
// only the vertical distance counts.
void fillVertical(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom,
                  float corner)
{
    g.setGradientFill(juce::ColourGradient(top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle(r, corner);
}

// Keeps a box smaller than its margins from getting a negative size: a width of 4 less 6 becomes
// 0.
float atLeastZero(float v) noexcept
{
    return std::max(v, 0.0f);
}

// Less half a pixel on every side, as an outline one pixel thick wants.
juce::Rectangle<float> insetHalf(juce::Rectangle<float> r) noexcept
{
    // A box of 20 x 10 at the origin becomes 19 x 9 at (0.5, 0.5), so a stroke one pixel thick
    // covers exactly the outermost pixel row instead of straddling the edge.
    return {r.getX() + 0.5f, r.getY() + 0.5f, atLeastZero(r.getWidth() - 1.0f),
            atLeastZero(r.getHeight() - 1.0f)};
}
} // namespace

void drawGlowBox(juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize, bool on)
{
    // Large translucent boxes: their pixels go through the quicker fill, and a box drawn again over the same
    // pixels (every control's, on each paint of the editor) is put back.
    const auto accent = themeColour(0);
    // The key holds every value the drawing below depends on. Anything new that changes the
    // picture must be added here too, or an outdated box could be put back.
    KeptDrawing::Key key;
    key.add(bounds).add(cornerSize).add((int)on).add(accent);
    // The area is a pixel larger than the box because the lit outline spills over: half of its 2
    // pixel stroke, less the 0.75 inset, reaches 0.25 outside bounds.
    KeptDrawing::draw(
        g, key, [&] { return bounds.expanded(1.0f); },
        [&](juce::Graphics& target)
        {
            target.setColour(accent.withAlpha(on ? 0.2f : 0.07f));
            KeptShape::fillRoundedRectangle(target, bounds, cornerSize);
            target.setColour(accent.withAlpha(on ? 0.85f : 0.3f));
            // An inset of 0.75 is half the unlit stroke of 1.5, which therefore ends exactly at
            // bounds.
            const juce::Rectangle<float> edge{bounds.getX() + 0.75f, bounds.getY() + 0.75f,
                                              atLeastZero(bounds.getWidth() - 1.5f),
                                              atLeastZero(bounds.getHeight() - 1.5f)};
            KeptShape::drawRoundedRectangle(target, edge, cornerSize, on ? 2.0f : 1.5f);
        });
    // Set on g itself, as the colours above go to target; the caller is left with the outline
    // colour.
    g.setColour(accent.withAlpha(on ? 0.85f : 0.3f));
}

void drawDawBox(juce::Graphics& g, juce::Rectangle<float> bounds, bool raised)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), bottom = bounds.getBottom();
    if (slate() && raised)
    {
        fillVertical(g, bounds, uiColour(1).brighter(0.07f), uiColour(1).darker(0.06f), 3.0f);
        g.setColour(juce::Colour(0x17ffffffu));
        // The light line starts 3 pixels in, the corner radius, so it does not stick out past the
        // rounded corners.
        g.fillRect(x + 3.0f, y + 0.5f, atLeastZero(w - 6.0f), 1.0f);
        g.setColour(juce::Colour(0xff1f2528u));
        g.drawRoundedRectangle(insetHalf(bounds), 3.0f, 1.0f);
    }
    else if (slate())
    {
        g.setColour(uiColour(5));
        g.fillRoundedRectangle(bounds, 2.0f);
        // Shade along the top and light along the bottom make the well look sunken, the reverse of
        // the raised panel's gradient.
        g.setColour(juce::Colour(0x73000000u));
        g.fillRect(x + 2.0f, y, atLeastZero(w - 4.0f), 1.5f);
        g.setColour(juce::Colour(0x14ffffffu));
        g.fillRect(x + 2.0f, bottom - 1.0f, atLeastZero(w - 4.0f), 1.0f);
    }
    else
    {
        g.setColour(uiColour(raised ? 1 : 5));
        g.fillRect(bounds);
        g.setColour(uiColour(2).withAlpha(raised ? 0.55f : 0.9f));
        g.drawRect(bounds, 1.0f);
    }
}

void drawDawButtonFace(juce::Graphics& g, juce::Rectangle<float> bounds, bool on, bool highlighted, bool down,
                       juce::Colour onColour, bool withLed)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth();
    if (!slate())
    {
        // Here withLed has no effect, and the highlight shows only on an unlit button, while
        // pressing darkens either face.
        auto face = on ? onColour : juce::Colour(0xffd2d2d2u);
        if (highlighted && !on)
            face = face.brighter(0.25f);
        if (down)
            face = face.darker(0.12f);
        g.setColour(face);
        g.fillRect(bounds);
        g.setColour(on ? onColour.darker(0.45f) : juce::Colour(0xff6a6a6au));
        g.drawRect(bounds, 1.0f);
        return;
    }

    auto top = juce::Colour(0xff434c52u), bottom = juce::Colour(0xff30373cu);
    // With a lamp, the face keeps its neutral colours and only the lamp shows the state.
    if (on && !withLed)
    {
        top = onColour.brighter(0.1f);
        bottom = onColour.darker(0.3f);
    }
    if (highlighted)
    {
        top = top.brighter(0.07f);
        bottom = bottom.brighter(0.07f);
    }
    // Swapping the finished colours puts the lighter end at the bottom, so the face looks pressed
    // in while keeping any highlight.
    if (down)
        std::swap(top, bottom);
    fillVertical(g, bounds, top, bottom, 2.5f);
    g.setColour(juce::Colour(0x1affffffu));
    g.fillRect(x + 3.0f, y + 0.5f, atLeastZero(w - 6.0f), 1.0f);
    g.setColour(juce::Colour(0xff181c1fu));
    g.drawRoundedRectangle(insetHalf(bounds), 2.5f, 1.0f);

    if (withLed)
    {
        const float middle = y + bounds.getHeight() / 2.0f;
        // Lamp and halo share the centre (x + 10, middle): 7 plus half of 6, and 4 plus half of
        // 12. The halo is painted first so that the lamp covers its middle.
        const juce::Rectangle<float> lamp{x + 7.0f, middle - 3.0f, 6.0f, 6.0f};
        if (on)
        {
            g.setColour(onColour.withAlpha(0.35f));
            g.fillEllipse(x + 4.0f, middle - 6.0f, 12.0f, 12.0f);
            g.setColour(onColour);
        }
        else
        {
            g.setColour(juce::Colour(0xff2a3034u));
        }
        g.fillEllipse(lamp);
        g.setColour(juce::Colour(0x99000000u));
        g.drawEllipse(lamp, 0.8f);
    }
}

float drawDawLogoBadge(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The badge's centre line lies 3 pixels above the middle of the area: for y = 0 and height 40,
    // m is 17.
    const float x = area.getX(), m = area.getY() + area.getHeight() / 2.0f - 3.0f;
    if (slate())
    {
        const juce::Rectangle<float> square{x, m - 9.0f, 18.0f, 18.0f};
        g.setColour(juce::Colour(0xff3a4247u));
        g.fillRoundedRectangle(square, 2.0f);
        g.setColour(juce::Colour(0xff15191bu));
        g.drawRoundedRectangle(square, 2.0f, 1.0f);
        juce::Path play;
        play.addTriangle(x + 6.0f, m - 4.5f, x + 6.0f, m + 4.5f, x + 13.5f, m);
        g.setColour(themeColour(0));
        g.fillPath(play);
        // The square is 18 wide, which leaves 8 pixels before whatever follows; the round badge
        // returns the same width, so the layout does not depend on the theme.
        return 26.0f;
    }

    const juce::Rectangle<float> circle{x + 2.0f, m - 7.5f, 15.0f, 15.0f};
    g.setColour(themeColour(2));
    g.fillEllipse(circle);
    g.setColour(juce::Colour(0xff3a3a3au));
    g.drawEllipse(circle, 1.0f);
    juce::Path arc;
    // Angle 0 points up, so running from 0.6 to two pi less 0.6 leaves a gap of 1.2 radians at the
    // top. The upright bar below, centred on the same x + 9.5, stands in that gap and completes a
    // power sign.
    arc.addCentredArc(x + 9.5f, m, 3.75f, 3.75f, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
    g.setColour(juce::Colour(0xff1a1a1au));
    g.strokePath(arc, juce::PathStrokeType(1.4f));
    g.fillRect(x + 8.8f, m - 4.875f, 1.4f, 4.5f);
    return 26.0f;
}

// Both forms keep their edge lines inside the bar, but only the flat one draws the menu arrow,
// since the SLATE branch returns first.
void drawDawTitleBar(juce::Graphics& g, juce::Rectangle<float> bar)
{
    const float x = bar.getX(), y = bar.getY(), w = bar.getWidth(), bottom = bar.getBottom();
    if (slate())
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff353d42u), 0.0f, y, juce::Colour(0xff272d31u),
                                               0.0f, bottom, false));
        g.fillRect(bar);
        g.setColour(juce::Colour(0x12ffffffu));
        g.fillRect(x, y, w, 1.0f);
        g.setColour(juce::Colour(0xff15191bu));
        g.fillRect(x, bottom - 1.0f, w, 1.0f);
        return;
    }

    g.setColour(juce::Colour(0xffcbcbcbu));
    g.fillRect(bar);
    g.setColour(juce::Colour(0xff8a8a8au));
    g.fillRect(x, bottom - 1.0f, w, 1.0f);
    // The menu arrow sits at a fixed height from the window's top, wherever the bar starts.
    const float r = bar.getRight();
    juce::Path arrow;
    arrow.addTriangle(r - 18.0f, 9.5f, r - 10.0f, 9.5f, r - 14.0f, 15.0f);
    g.setColour(juce::Colour(0xff3a3a3au));
    g.fillPath(arrow);
}

} // namespace quorvane

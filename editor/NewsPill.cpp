/*
 * Shows one news item as an animated pill, drawn either as a sketch or as a glossy capsule
 * depending on the theme. The constructor asks the feed for the item; its arrival decides whether
 * the pill shows and whether the timer runs. The timer advances two phases that the painting turns
 * into a glow and a passing shine. Painting, hit testing and clicks all derive their geometry from
 * the same pill rectangle, so they stay aligned. Closing stores the item's id, which the arrival
 * check compares with the next time.
 */
#include "NewsPill.h"

#include "platform/DesktopOpener.h"
#include "services/SettingsStore.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{

constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Rounds and clamps before the cast, so an alpha of 0.25 becomes 64 and a value above 1 stays at
// 255 instead of wrapping. The cast also picks the integer overload of withAlpha.
juce::Colour withAlphaFraction(juce::Colour c, float alpha)
{
    return c.withAlpha((juce::uint8)juce::jlimit(0, 255, juce::roundToInt(alpha * 255.0f)));
}

juce::uint8 brightenChannel(juce::uint8 c, float amount)
{
    return (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(255.0f - (255.0f - c) / (1.0f + amount)));
}

juce::Colour brighten(juce::Colour c, float amount)
{
    return juce::Colour(brightenChannel(c.getRed(), amount), brightenChannel(c.getGreen(), amount),
                        brightenChannel(c.getBlue(), amount), c.getAlpha());
}

// Divides the channels towards black and keeps the alpha: 128 with amount 0.28 gives 100.
juce::Colour darken(juce::Colour c, float amount)
{
    const auto channel = [amount](juce::uint8 v)
    { return (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(v / (1.0f + amount))); };
    return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
}

// Perceived brightness, 0 to 1.
float brightness(juce::Colour c)
{
    const auto r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Face colour index of each cell of the icon, by row from the top.
constexpr int iconFaces[9] = {1, 3, 2, 5, 0, 4, 2, 1, 3};

} // namespace

NewsPill::NewsPill()
{
    setVisible(false);
    // The answer may come after the editor has closed. The safe pointer is null by then, whereas a
    // captured this would dangle.
    news::fetch(
        [safe = juce::Component::SafePointer<NewsPill>(this)](const news::Item& i)
        {
            if (safe != nullptr)
                safe->itemArrived(i);
        });
}

NewsPill::~NewsPill()
{
    stopTimer();
}

// Can run again with another item. An item without an id, or with the id stored by the close box,
// hides the pill and stops the animation.
void NewsPill::itemArrived(const news::Item& newItem)
{
    item = newItem;
    const auto seen = settings::get("news_seen", juce::String()).toString();
    const bool show = item.id.isNotEmpty() && item.id != seen;
    setTooltip(item.title + " (click to open)");
    setVisible(show);

    if (show)
        startTimer(tickMs);
    else
        stopTimer();

    // A pill that is already visible gets no repaint from setVisible, so a changed item needs this
    // one.
    repaint();
}

// Leaves 5 pixels at the sides and 3 above and below. In a component of 440 by 40, a normal item
// gets 360 by 30 at (75, 5) and a big one 430 by 34 at (5, 3). The normal size shrinks with the
// component, the big size is fixed.
juce::Rectangle<float> NewsPill::pillBounds() const
{
    const float availableW = (float)juce::jmax(getWidth() - 10, 0);
    const float availableH = (float)juce::jmax(getHeight() - 6, 0);
    const float w = item.big ? 430.0f : juce::jmin(availableW, 360.0f);
    const float h = item.big ? 34.0f : juce::jmin(availableH, 30.0f);
    return {availableW + 5.0f - w, availableH / 2.0f + 3.0f - h / 2.0f, w, h};
}

juce::Rectangle<float> NewsPill::closeBox() const
{
    const auto pill = pillBounds();
    return {pill.getRight() - 30.0f, pill.getCentreY() - 12.0f, 24.0f, 24.0f};
}

// Points outside the pill fall through to whatever lies behind this component. The extra 2 pixels
// react to hovering, but mouseUp tests the exact pill.
bool NewsPill::hitTest(int x, int y)
{
    return pillBounds().expanded(2.0f).contains((float)x, (float)y);
}

void NewsPill::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void NewsPill::mouseUp(const juce::MouseEvent& e)
{
    const auto at = e.position;

    // JUCE sends the release to the component that was pressed, wherever the pointer is by then,
    // so dragging off the pill cancels the click.
    if (!pillBounds().contains(at))
        return;

    // Must come before the link, because the close box lies inside the pill.
    if (closeBox().contains(at))
    {
        settings::set("news_seen", item.id);
        setVisible(false);
        stopTimer();
        return;
    }

    if (news::isTrustedUrl(item.url))
        platform::openWebLink(item.url);
}

// With a tick of 33 ms, the pulse repeats after 42 ticks, about 1.4 s, and the shine after 120
// ticks, about 4 s. The shine phase starts at 1.5, so the first sweep comes after 75 ticks.
void NewsPill::timerCallback()
{
    pulsePhase = std::fmod(pulsePhase + 1.0 / 42.0, 1.0);
    shinePhase = std::fmod(shinePhase + 1.0 / 30.0, 4.0);
    // The margin takes in the shadow, which is painted outside the pill.
    repaint(pillBounds().expanded(18.0f).getSmallestIntegerContainer());
}

void NewsPill::paint(juce::Graphics& g)
{
    const auto pill = pillBounds();

    if (pill.isEmpty())
        return;

    const auto colour = juce::Colour(item.colour.argb);
    // A fully transparent item colour counts as no colour and falls back to the theme.
    const auto base = colour.getAlpha() != 0 ? colour : themeColour(2);
    const float pulse = std::sin(twoPi * (float)pulsePhase) * 0.5f + 0.5f;
    const bool sketch = currentThemeIndex == themeSketch;
    auto text = uiColour(3);

    // A loud capsule is filled with the base colour, so the text is chosen against it: pure yellow
    // has a brightness of about 0.97 and gets dark text, pure red about 0.49 and gets white.
    if (item.loud && !sketch)
        text = brightness(base) > 0.55f ? juce::Colour(0xff0a0a0du) : juce::Colours::white;

    if (sketch)
        paintSketch(g, pill, base, text, pulse);
    else
        paintCapsule(g, pill, base, text, pulse);

    paintCloseMark(g, pill, text);
}

void NewsPill::paintSketch(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour base,
                           juce::Colour text, float pulse)
{
    const float h = pill.getHeight();

    if (item.loud)
    {
        g.setColour(withAlphaFraction(base, 0.25f + 0.25f * pulse));
        g.fillRoundedRectangle(pill, h / 2.0f);
    }

    const juce::Point<float> corners[4] = {pill.getTopLeft(), pill.getTopRight(), pill.getBottomRight(),
                                           pill.getBottomLeft()};

    // The modulo joins the last corner to the first and closes the outline.
    for (int edge = 0; edge < 4; ++edge)
        drawSketchLine(g, corners[edge], corners[(edge + 1) % 4], 1.8f, 0.9f, 31337 + 977 * edge, 2);

    drawHatchFill(g, {pill.getX(), pill.getY(), h, h}, 2.5f, 40.0f, 0.9f, 0.6f, 7);

    const float left = (float)juce::roundToInt(pill.getX() + h / 2.0f + 10.0f);
    const float width = juce::jmax(0.0f, juce::jmax(0.0f, pill.getRight() - left) - 26.0f);
    g.setColour(text);
    g.setFont(themeFont(item.big ? 16.5f : 14.5f, juce::Font::bold));
    g.drawFittedText(item.title, juce::Rectangle<float>(left, pill.getY(), width, h).toNearestInt(),
                     juce::Justification::centredLeft, 1, 0.75f);
}

void NewsPill::paintCapsule(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour base,
                            juce::Colour text, float pulse)
{
    const float x = pill.getX(), y = pill.getY(), w = pill.getWidth(), h = pill.getHeight();
    juce::Path shape;
    shape.addRoundedRectangle(pill, 8.0f);

    // Drawn before the fill, which covers the part of the shadow under the capsule.
    juce::DropShadow(withAlphaFraction(base, item.loud ? 0.3f + 0.25f * pulse : 0.16f + 0.08f * pulse),
                     item.loud ? 9 : 7, {})
        .drawForPath(g, shape);

    if (item.loud)
        g.setGradientFill(juce::ColourGradient(brighten(base, 0.22f), pill.getTopLeft(), darken(base, 0.28f),
                                               pill.getBottomRight(), false));
    else
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff202029u), x, y, juce::Colour(0xff121218u), x,
                                               y + h, false));

    g.fillPath(shape);

    if (!item.loud)
    {
        g.setGradientFill(juce::ColourGradient(base.withAlpha((juce::uint8)51), x, y,
                                               base.withAlpha((juce::uint8)0), x + w * 0.55f, y, false));
        g.fillPath(shape);
    }

    {
        // Keeps the highlight and the shine inside the rounded shape. The clip ends with this
        // block, so the outline below is drawn without it.
        juce::Graphics::ScopedSaveState clipped(g);
        g.reduceClipRegion(shape);
        g.setColour(withAlphaFraction(juce::Colours::white, item.loud ? 0.28f : 0.08f));
        g.fillRect(juce::Rectangle<float>(x + 8.0f, y + 1.0f, juce::jmax(0.0f, w - 16.0f), 1.0f));

        const auto k = (float)std::fmod(shinePhase, 4.0);

        if (k < 1.0f)
        {
            // The band is 34 pixels wide with its slant. At k = 0 it ends 6 pixels left of the
            // capsule and near k = 1 it starts almost 40 pixels right of it, so it slides in and
            // out without popping.
            const float s = (w + 80.0f) * k + x - 40.0f;
            juce::Path band;
            band.startNewSubPath(s, y + h);
            band.lineTo(s + 16.0f, y + h);
            band.lineTo(s + 34.0f, y);
            band.lineTo(s + 18.0f, y);
            band.closeSubPath();
            g.setColour(withAlphaFraction(juce::Colours::white, item.loud ? 0.3f : 0.1f));
            g.fillPath(band);
        }
    }

    g.setColour(item.loud ? withAlphaFraction(juce::Colours::white, 0.35f + 0.25f * pulse)
                          : withAlphaFraction(base, 0.55f + 0.3f * pulse));
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f, 8.0f, 1.2f);

    // From the left: margin, icon, gap, title, gap, arrow zone, divider and close zone at the right.
    auto row = pill;
    const auto take = [&row](float wanted) { return row.removeFromLeft(juce::jmin(wanted, row.getWidth())); };
    // The right zones are cut off row before the title, so the title gets what is left: for a 360
    // pixel pill, 360 - 24 - 12 - 13 - 10 - 18 - 8 = 275.
    const auto closeZone = row.removeFromRight(juce::jmin(24.0f, row.getWidth()));
    const float n = item.big ? 15.0f : 13.0f;
    take(12.0f);
    const auto icon = take(juce::jmin(n, juce::jmax(0.0f, w - 24.0f)));
    take(10.0f);
    row.removeFromRight(juce::jmin(18.0f, row.getWidth())); // arrow zone
    row.removeFromRight(juce::jmin(8.0f, row.getWidth()));
    const auto titleArea = row;
    const float cy = pill.getCentreY();

    const float cell = n / 3.0f;
    const float top = cy - n / 2.0f;

    if (icon.getWidth() > 0.0f)
        for (int i = 0; i < 9; ++i)
        {
            // The face indexes 0 to 5 select theme colours 5 to 10; a loud pill uses near-white
            // cells instead.
            g.setColour(item.loud ? juce::Colours::white.withAlpha((juce::uint8)235)
                                  : themeColour(5 + iconFaces[i]));
            g.fillRoundedRectangle(icon.getX() + (float)(i % 3) * cell + 0.6f,
                                   top + (float)(i / 3) * cell + 0.6f, cell - 1.2f, cell - 1.2f, 1.0f);
        }

    g.setColour((item.loud ? text : uiColour(3)).withAlpha((juce::uint8)46));
    g.fillRect(juce::Rectangle<float>(closeZone.getX() + 1.0f, y + 8.0f, 1.0f, juce::jmax(0.0f, h - 16.0f)));

    // The pulse moves the arrow 2 pixels to and fro within the 18 pixel arrow zone left of the
    // close zone.
    const float a = closeZone.getX() - 13.0f + 2.0f * pulse;
    juce::Path arrow;
    arrow.startNewSubPath(a, cy - 4.5f);
    arrow.lineTo(a + 4.5f, cy);
    arrow.lineTo(a, cy + 4.5f);
    g.setColour(item.loud ? text : brighten(base, 0.25f));
    g.strokePath(arrow,
                 juce::PathStrokeType(1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    float size = item.big ? 15.5f : 14.0f;
    auto font = themeFont(size, juce::Font::bold);

    // Tries smaller fonts down to 12.5 first. A title that is still too wide is then squeezed by
    // drawFittedText to at most 86 percent of its width before it is cut.
    while (font.getStringWidthFloat(item.title) > titleArea.getWidth() && size > 12.5f)
    {
        size -= 0.5f;
        font = themeFont(size, juce::Font::bold);
    }

    g.setFont(font);

    if (item.loud)
    {
        g.setColour(juce::Colours::black.withAlpha((juce::uint8)56));
        g.drawFittedText(item.title, titleArea.translated(0.0f, 1.0f).toNearestInt(),
                         juce::Justification::centredLeft, 1, 0.86f);
    }

    g.setColour(text);
    g.drawFittedText(item.title, titleArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.86f);
}

void NewsPill::paintCloseMark(juce::Graphics& g, juce::Rectangle<float> pill, juce::Colour text)
{
    // The cross is centred 18 pixels from the right edge, the same as closeBox; move both
    // together.
    const float b = pill.getRight() - 26.0f;
    const float c = pill.getCentreY();
    g.setColour(item.loud ? withAlphaFraction(text, 0.8f) : uiColour(4));
    g.drawLine(b + 4.5f, c - 3.5f, b + 11.5f, c + 3.5f, 1.6f);
    g.drawLine(b + 11.5f, c - 3.5f, b + 4.5f, c + 3.5f, 1.6f);
}

} // namespace quorvane

/*
 * Draws a panel of vertical level bars, one for each effect, under a row of stage chips or, with
 * moreFx set, a line naming the leading effect. The mouse path runs through setBar, which turns a
 * pointer position into a bar and a level, sends a setLevel command to the processor and changes
 * the config that paint reads. The paint path computes a Layout, builds a key from what the
 * picture depends on and lets KeptDrawing call paintPanel when the pixels must be drawn anew.
 * setBar does its own arithmetic instead of calling layout, so the two have to agree.
 */
#include "LitMeters.h"

#include "visuals/FittedText.h"
#include "visuals/KeptDrawing.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>
#include <cstdint>

namespace quorvane
{

namespace
{
constexpr int retroTheme = themeRetro;
constexpr int sketchTheme = themeSketch;
constexpr int slateTheme = themeSlate;
constexpr int sessionTheme = themeSession;
// Bars narrower than this get a label turned on its side, which needs 70 pixels of height instead
// of 18. layout, setBar and paintLabel all switch at this width.
constexpr float narrowBar = 56.0f;

// Chips 0..4 take theme colours 21..25; chips 5..9 take the same five again.
juce::Colour chipAccent(int i)
{
    return themeColour(21 + i % 5);
}

void sketchOutline(juce::Graphics& g, juce::Rectangle<float> r, float thickness, float alpha, int seed)
{
    const juce::Point<float> corners[4] = {r.getTopLeft(), r.getTopRight(), r.getBottomRight(),
                                           r.getBottomLeft()};
    for (int edge = 0; edge < 4; ++edge)
        drawSketchLine(g, corners[edge], corners[(edge + 1) % 4], thickness, alpha, seed + 977 * edge, 2);
}

// Built from the index and the rounded geometry, so an unchanged shape gets the same seed at each
// paint, while its neighbours get others. The salt separates chips from bars.
int sketchSeed(int i, float a, float b, float w, int salt)
{
    // Unsigned: the products wrap, which in int arithmetic would be undefined.
    const auto u = [](int v) { return (uint32_t)v; };
    return (int)((u(i) * u(salt)) ^ (u(juce::roundToInt(a)) * 19349663u) ^
                 (u(juce::roundToInt(b)) * 73856093u) ^ (u(juce::roundToInt(w)) * 83492791u));
}
} // namespace

// Shares out the height from the top, each part taking at most what is left, so that a low panel
// gives empty parts rather than negative ones. At height 300 with wide bars, the header takes 20,
// the chip row 34 and the gap 6, so the bars start at 60; the label takes 18 and leaves 222 for
// the bar.
LitMeters::Layout LitMeters::layout() const
{
    const float w = (float)getWidth(), h = (float)getHeight();
    Layout l{};
    l.bars = moreFx ? (int)numMoreFxEffects : (int)numCubeFxEffects;
    l.headerH = std::min(h, 20.0f);
    l.chipRowH = std::min(h - l.headerH, 34.0f);
    l.chipTop = l.headerH + 3.0f;
    l.chipH = std::max(l.chipRowH - 6.0f, 0.0f);
    const float gap = std::min(h - l.headerH - l.chipRowH, 6.0f);
    l.barsTop = l.headerH + l.chipRowH + gap;
    l.barW = w / (float)l.bars;
    l.inset = moreFx ? 2.0f : 4.0f;
    const float remaining = h - l.barsTop;
    l.labelH = std::min(remaining, l.barW < narrowBar ? 70.0f : 18.0f);
    l.barH = remaining - l.labelH;
    l.labelTop = l.barsTop + l.barH;
    return l;
}

void LitMeters::setBar(const juce::MouseEvent& e)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const int bars = moreFx ? (int)numMoreFxEffects : (int)numCubeFxEffects;
    const float barW = w / (float)bars;
    // The bar is picked at the press and kept during the drag, so straying sideways does not
    // change a neighbour. It is picked again while the pointer is still, or is back, at the
    // position of the press.
    if (!e.mouseWasDraggedSinceMouseDown() || dragBar < 0 || e.getPosition() == e.getMouseDownPosition())
        dragBar = barW > 0.0f ? juce::jlimit(0, bars - 1, (int)(e.position.x / barW)) : 0;

    // The 60 is layout's header, chip row and gap, 20 + 34 + 6, and the margin is its label
    // height. Change them together, or the level will not follow the pointer.
    const float top = std::min(h, 60.0f);
    const float margin = barW >= narrowBar ? 18.0f : 70.0f;
    const float span = h - top - margin;
    if (!(span > 0.0f))
        return; // no bar area to map the pointer onto
    // The top of the bar is 100 and the bottom 0. At height 300 with wide bars the span is 222, so
    // y = 171 gives 100 * (1 - 111 / 222) = 50. Positions above or below the bar are clamped to
    // 100 or 0.
    const double raw = std::round(100.0 * (1.0 - (e.position.y - top) / span));
    const int value = (int)juce::jlimit(0.0, 100.0, raw);

    ProcessorCommand command;
    command.type = ProcessorCommand::setLevel;
    // One command type serves both panels: indexes from 100 up mean the MORE FX bars, so bar 3 is
    // sent as 103.
    command.arg1 = moreFx ? dragBar + 100 : dragBar;
    command.arg2 = value;
    processor->pushCommand(command);

    // Level 0 switches the slot off but keeps an amount of 1. Writing it to the config here lets
    // the repaint show the new level without relying on the command having been handled.
    const FxSlot slot{value > 0, std::max(value, 1)};
    if (moreFx)
        moreFxConfig.slots[dragBar] = slot;
    else
        cubeFxConfig.slots[dragBar] = slot;
    repaint();
}

void LitMeters::paint(juce::Graphics& g)
{
    // Each paint of the editor paints the panel again over the same canvas: what it shows (the switches and
    // strengths, the look, the size) names the pixels it left, and they are put back while that holds.
    const auto l = layout();
    const FxSlot* slots = moreFx ? moreFxConfig.slots : cubeFxConfig.slots;
    KeptDrawing::Key key;
    // Whatever paintPanel and its helpers read has to be part of this key. A new input left out
    // would let old pixels be put back after it changes.
    key.add(getWidth()).add(getHeight()).add((int)moreFx).add(moreFxConfig.lead).add(currentThemeIndex);
    for (const auto colour : themePalette.theme)
        key.add(colour);
    for (const auto colour : themePalette.ui)
        key.add(colour);
    // Added in MORE FX mode too, where no chips are drawn; at worst this costs an unneeded redraw.
    for (const bool stage : modeLayerConfig.stages)
        key.add((int)stage);
    for (int i = 0; i < l.bars; ++i)
        key.add((int)slots[i].on).add((int)slots[i].amount);
    // The drawing function holds l by reference, so it must not be kept beyond this call.
    KeptDrawing::draw(
        g, key, [this] { return getLocalBounds().toFloat(); },
        [this, &l, slots](juce::Graphics& target) { paintPanel(target, l, slots); });
}

void LitMeters::paintPanel(juce::Graphics& g, const Layout& l, const FxSlot* slots)
{
    const float w = (float)getWidth();
    g.setColour(uiColour(4));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    g.drawText(juce::String(juce::CharPointer_UTF8("WHAT'S LIT  \xc2\xb7  DRAG ANY BAR")),
               juce::Rectangle<float>(0.0f, 0.0f, w, l.headerH), juce::Justification::topLeft);

    if (moreFx)
    {
        // A lead outside the name table means that no effect leads; the test also guards the
        // lookup of the name.
        const int lead = moreFxConfig.lead;
        const juce::String text =
            lead < 0 || lead >= (int)numMoreFxEffects
                ? juce::String(juce::CharPointer_UTF8("MORE FX  \xc2\xb7  SOLVED = CLEAN"))
                : juce::String(juce::CharPointer_UTF8("MORE FX  \xc2\xb7  ")) + moreFxEffectNames[lead] +
                      " LEADS";
        g.setColour(themeColour(2));
        g.setFont(themeFont(12.5f, juce::Font::bold));
        g.drawText(text, juce::Rectangle<float>(0.0f, l.chipTop, w, l.chipH),
                   juce::Justification::centredLeft);
    }
    else
        paintChips(g, l);

    for (int i = 0; i < l.bars; ++i)
        paintBar(g, l, i, slots[i]);
}

void LitMeters::paintChips(juce::Graphics& g, const Layout& l)
{
    // The row is divided into tenths, so an eleventh stage would fall outside the panel. At width
    // 400, chip 2 spans 83 to 117, leaving 6 pixels to its neighbour.
    const float chipW = (float)getWidth() / 10.0f;
    const auto chipFont = themeFont(11.5f, juce::Font::bold);
    for (int i = 0; i < numModeLayerStages; ++i)
    {
        const bool lit = modeLayerConfig.stages[i];
        const juce::Rectangle<float> chip((float)i * chipW + 3.0f, l.chipTop, std::max(chipW - 6.0f, 0.0f),
                                          l.chipH);
        const juce::String name = modeLayerStageNames[i];
        switch (currentThemeIndex)
        {
        case sketchTheme:
        {
            const int seed = sketchSeed(i, chip.getY(), chip.getX(), chip.getWidth(), 131);
            if (lit)
                drawHatchFill(g, chip.reduced(2.0f), 3.0f, 30.0f, 0.9f, 0.45f, seed + 1);
            sketchOutline(g, chip.reduced(1.0f), lit ? 1.6f : 1.1f, lit ? 0.9f : 0.5f, seed);
            g.setColour(lit ? uiColour(3) : uiColour(7));
            break;
        }
        case slateTheme:
        case sessionTheme:
        {
            // The two themes share the button face, but session gives all lit chips one colour
            // while slate gives each its accent.
            const bool session = currentThemeIndex == sessionTheme;
            drawDawButtonFace(g, chip, lit, false, false, session ? themeColour(2) : chipAccent(i), false);
            g.setColour(lit ? uiColour(8) : (session ? uiColour(3) : uiColour(4)));
            break;
        }
        default:
        {
            // Retro has no case of its own here and differs only in the thicker outline of a lit
            // chip.
            const auto accent = chipAccent(i);
            g.setColour(lit ? accent.withAlpha((juce::uint8)46) : uiColour(5));
            g.fillRoundedRectangle(chip, 9.0f);
            g.setColour(lit ? accent : uiColour(6));
            g.drawRoundedRectangle(chip, 9.0f, lit && currentThemeIndex == retroTheme ? 2.0f : 1.5f);
            g.setColour(lit ? accent : uiColour(7));
            break;
        }
        }
        // The longer stage names are drawn narrower or smaller rather than shortened.
        g.setFont(fittedFont(chipFont, name, chip.getWidth() - 4.0f));
        g.drawText(name, chip, juce::Justification::centred, true);
    }
}

void LitMeters::paintBar(juce::Graphics& g, const Layout& l, int i, const FxSlot& slot)
{
    // Ten colours, 11 to 20, taken in turn: bar 12 gets the same one as bar 2.
    const auto c = themeColour(11 + i % 10);
    // A slot that is off counts as level 0 whatever amount it holds, so its stored amount never
    // shows.
    const float v = slot.on ? (float)slot.amount / 100.0f : 0.0f;
    const float x = (float)i * l.barW + l.inset, w = std::max(l.barW - 2.0f * l.inset, 0.0f);
    // The reverse of setBar's mapping: with the bar from 60 to 282, level 0.5 puts the top of the
    // fill at 171, where the pointer was.
    const float fillTop = l.barsTop + (1.0f - v) * l.barH, fillH = v * l.barH;
    const juce::Rectangle<float> bar(x, l.barsTop, w, l.barH);

    switch (currentThemeIndex)
    {
    case sketchTheme:
    {
        const int seed = sketchSeed(i, l.barsTop, x, w, 977);
        // The number after the rectangle falls from just under 4.7 at level 1 to 2.2 at level 100,
        // and neighbouring bars alternate between 60 and 45. The fill, the outline and the level
        // line each get their own seed.
        if (v > 0.0f)
            drawHatchFill(g, {x + 1.5f, fillTop, std::max(w - 3.0f, 0.0f), fillH}, (1.0f - v) * 2.5f + 2.2f,
                          i % 2 == 0 ? 60.0f : 45.0f, 1.0f, 0.75f, seed + 1);
        sketchOutline(g, bar, 1.1f, 0.55f, seed);
        if (v > 0.0f)
            drawSketchLine(g, {x + 2.0f, fillTop}, {x + w - 2.0f, fillTop}, 2.2f, 0.95f, seed + 2, 2);
        break;
    }
    case slateTheme:
    case sessionTheme:
    {
        drawDawBox(g, bar, false);
        const juce::Rectangle<float> inner(x + 3.0f, l.barsTop + 3.0f, std::max(w - 6.0f, 0.0f),
                                           std::max(l.barH - 6.0f, 0.0f));
        if (currentThemeIndex == slateTheme)
        {
            // Steps up from the bottom in 5-pixel segments, 3.5 of them painted. f is the height
            // of the segment's top edge as a share of the bar: with an inner height of 100, the
            // first is 0.05 and level 0.5 lights ten segments.
            for (float y = inner.getBottom() - 5.0f; y >= inner.getY() && inner.getHeight() > 0.0f; y -= 5.0f)
            {
                const float f = (inner.getBottom() - y) / inner.getHeight();
                const auto segment = juce::Colour(f >= 0.85f   ? 0xffff5040
                                                  : f >= 0.62f ? 0xffffd84a
                                                               : 0xff8fe04a);
                // The small margin keeps rounding from leaving the topmost segment dark when its
                // edge equals the level.
                const bool lit = slot.on && f <= v + 0.001f;
                g.setColour(lit ? segment : segment.withAlpha((juce::uint8)18));
                g.fillRect(juce::Rectangle<float>(inner.getX(), y + 1.0f, inner.getWidth(), 3.5f));
            }
        }
        else if (v > 0.0f)
        {
            g.setColour(c);
            g.fillRect(inner.withTrimmedTop(inner.getHeight() * (1.0f - v)));
        }
        else
        {
            // At level 0 a grey line at the foot still marks where the bar is.
            g.setColour(juce::Colour(0xff7a7a7a));
            g.fillRect(
                juce::Rectangle<float>(inner.getX(), inner.getBottom() - 2.0f, inner.getWidth(), 2.0f));
        }
        break;
    }
    default:
    {
        g.setColour(uiColour(5));
        g.fillRoundedRectangle(bar, 8.0f);
        g.setColour(c);
        const juce::Rectangle<float> level(x, fillTop, w, fillH);
        // At level 0 the fill would have no height, so a strip of up to 4 pixels at the foot shows
        // the bar's colour instead.
        if (v > 0.0f)
            g.fillRoundedRectangle(level, 8.0f);
        else
            g.fillRoundedRectangle(bar.withTrimmedTop(std::max(l.barH - 4.0f, 0.0f)), 8.0f);
        if (currentThemeIndex == retroTheme && v > 0.0f)
        {
            g.setColour(juce::Colours::white.withAlpha((juce::uint8)64));
            // A pale stripe down the left side, a quarter of the bar wide but at most 6 pixels:
            // width 20 gives 5, width 40 gives 6.
            g.fillRoundedRectangle({x + 3.0f, fillTop + 4.0f, std::min(std::max(w * 0.25f, 0.0f), 6.0f),
                                    std::max(fillH - 8.0f, 0.0f)},
                                   3.0f);
            g.setColour(juce::Colours::black);
            g.drawRoundedRectangle(level, 8.0f, 2.0f);
        }
        break;
    }
    }
    paintLabel(g, l, i, slot, c);
}

void LitMeters::paintLabel(juce::Graphics& g, const Layout& l, int i, const FxSlot& slot, juce::Colour c)
{
    const juce::String name = moreFx ? moreFxEffectNames[i] : cubeFxEffectNames[i];
    // A slot that is off gets the same muted colour in all themes. One that is on takes its bar's
    // colour, except in sketch.
    g.setColour(!slot.on ? uiColour(4) : currentThemeIndex == sketchTheme ? uiColour(3) : c);
    g.setFont(themeFont(11.0f, juce::Font::bold));
    const float x = (float)i * l.barW + l.inset, w = std::max(l.barW - 2.0f * l.inset, 0.0f);
    if (l.barW < narrowBar)
    {
        // The text box is 68 by 14 and turns a quarter anticlockwise about the label's centre, so
        // it fits the 70 pixels that layout reserves for narrow bars. The saved state drops the
        // rotation at the end of the block; without it the next bars would be drawn rotated.
        const float cx = x + w / 2.0f, cy = l.labelTop + l.labelH / 2.0f;
        juce::Graphics::ScopedSaveState saved(g);
        g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, cx, cy));
        g.drawText(name, juce::Rectangle<float>(cx - 34.0f, cy - 7.0f, 68.0f, 14.0f),
                   juce::Justification::centred, true);
    }
    else
        g.drawText(name,
                   juce::Rectangle<float>(x - 6.0f, l.labelTop + 4.0f, std::max(w + 12.0f, 0.0f),
                                          std::max(l.labelH - 4.0f, 0.0f)),
                   juce::Justification::centred, true);
}

} // namespace quorvane

/*
 * Draws the page in two passes: paint puts background, captions, module boxes, meter and status
 * line beneath the child controls, and paintOverChildren adds the cube icon on top of the random
 * button. Parameters are read afresh on each paint, while the drag fields, grShown, spin and
 * stickers are drawn as other methods left them. Boxes and texts of a module are offset by
 * shift(), so they follow the module while it is dragged.
 */
#include "MixPanel.h"

#include "mix/dsp/RackTables.h"
#include "visuals/KeptShape.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane::mix
{
namespace
{
// Entry 0 is the text for no model. The clamp keeps a value outside the table on its nearest
// entry.
const char* eqDescription(int t)
{
    static constexpr const char* texts[5] = {
        "EQ is off. Pick a model, then double-click the graph to add bands",
        "TUBE: passive tube EQ. A low-shelf boost also dips the boxy mids (the classic trick); boosts are "
        "broad "
        "+ warm",
        "CONSOLE: big-desk inductor EQ. Resonant shelves, broad bells, transformer weight in the lows",
        "PUNCH: discrete op-amp EQ. The harder you boost or cut a band, the tighter and punchier it gets",
        "CLEAN: exact digital curves, no colour"};
    return texts[juce::jlimit(0, 4, t)];
}

const char* compDescription(int c)
{
    static constexpr const char* texts[5] = {
        "Compressor is off", "FET: lightning-fast grab for vocals + drums. AMOUNT past 85 = ALL-IN grit",
        "OPTO: smooth optical leveling. Lets go slowly after heavy work, great on vocals + bass",
        "BUS: VCA glue for the whole beat. SPEED left = slow attack + auto release (the classic setting)",
        "VARI-MU: thick tube squash. The harder you hit it, the harder it squeezes"};
    return texts[juce::jlimit(0, 4, c)];
}

juce::Colour moduleColour(int m)
{
    // Indexed by module, not by place in the row: EQ takes theme colour 1, COMP 2, TAPE 0 and
    // DRIFT 3.
    static constexpr int accent[4] = {1, 2, 0, 3};
    return themeColour(accent[juce::jlimit(0, 3, m)]);
}
} // namespace

// Picks one text by priority: a running match's progress first, then the latency when a phase mode
// of 1 or more is set, and the model's description otherwise.
juce::String MixPanel::eqBoxText() const
{
    if (matchProgress.isNotEmpty())
        return matchProgress;
    const int phase = juce::roundToInt(paramValue("eqPhase"));
    if (phase >= 1)
    {
        const double rate = processor.getPostRingOnMessageThread().getSampleRate();
        // Turns samples into milliseconds: a latency of 2048 samples at 48000 Hz reads as 42.7 ms.
        const double ms = eqLatency(phase, juce::roundToInt(paramValue("eqRes")), rate) * 1000.0 / rate;
        return juce::String(phaseModeName(phase)) + ": " + juce::String(ms, 1) +
               " ms latency (your DAW lines it up)";
    }
    return eqDescription(juce::roundToInt(paramValue("eqType")));
}

void MixPanel::paint(juce::Graphics& g)
{
    // 48 is the 24 px margin on both sides. The floor at zero keeps a tiny window from producing
    // negative sizes.
    const int w = std::max(0, getWidth() - 48), h = std::max(0, getHeight() - 48);
    g.setColour(uiColour(uiWindow));
    KeptShape::fillAll(g);
    const int t = std::min(w, 200);
    g.setColour(uiColour(uiText));
    g.setFont(themeFont(30.0f, juce::Font::bold));
    g.drawText("MIX RACK", 24, 24, t, std::min(h, 52), juce::Justification::centredLeft);
    g.setColour(uiColour(uiDim));
    g.setFont(themeFont(14.0f));
    // The subtitle starts where the title's width ends and leaves 340 px free on the right: with w
    // = 1000 and t = 200 it gets 460 px.
    g.drawText("Analog-style EQ, compressors, tape + drift after the QUORVANE FX", 24 + t, 24,
               std::max(0, w - t - 340), std::min(h, 52), juce::Justification::centredLeft);
    g.setFont(themeFont(13.0f, juce::Font::bold));
    g.drawText("VIBES", vibesLabelArea, juce::Justification::centredLeft);

    const int sel = graph.selectedBand;
    if (sel < 0)
    {
        g.setColour(uiColour(uiStrong));
        g.setFont(themeFont(13.0f));
        g.drawText("Click a band to edit it here", bandStripArea.getX() + 110, bandStripArea.getY(),
                   std::max(0, bandStripArea.getWidth() - 110), bandStripArea.getHeight(),
                   juce::Justification::centredLeft);
    }
    else
    {
        g.setColour(bandColour(sel));
        g.setFont(themeFont(14.0f, juce::Font::bold));
        g.drawText("BAND " + juce::String(sel + 1), bandStripArea.getX() + 106, bandStripArea.getY(), 62,
                   bandStripArea.getHeight(), juce::Justification::centredLeft);
    }

    paintModules(g);

    g.setFont(themeFont(14.0f));
    // While the rack is off the hint replaces statusText without erasing it, so the last message
    // shows again once the rack is on.
    if (onButton.getToggleState())
    {
        g.setColour(uiColour(uiText));
        g.drawText(statusText, statusArea, juce::Justification::centredLeft);
    }
    else
    {
        g.setColour(uiColour(uiDim));
        g.drawText("The rack is OFF: tap ON (or a vibe) to hear it", statusArea,
                   juce::Justification::centredLeft);
    }
}

void MixPanel::paintModules(juce::Graphics& g)
{
    // order[k] is the module standing in place k. moduleBounds, activeOf and moduleNames are all
    // indexed by module, so only the printed number and the arrows use k.
    const int* order = moduleOrders()[currentOrder()];
    const bool on = onButton.getToggleState();
    const bool activeOf[4] = {on && juce::roundToInt(paramValue("eqType")) > 0,
                              on && juce::roundToInt(paramValue("compType")) > 0,
                              on && paramValue("rackTape") > 0.5f, on && paramValue("rackDrift") > 0.5f};
    for (int k = 0; k < 4; ++k)
    {
        const int m = order[k];
        const auto box = moduleBounds[(size_t)m].toFloat().translated((float)shift(m), 0.0f);
        g.setColour(uiColour(uiPanel));
        KeptShape::fillRoundedRectangle(g, box, 12.0f);
        // Insetting by half of the 1.5 px line keeps the stroke inside the box: a 200 px wide box
        // gets a 198.5 px outline. The explicit size stops a box smaller than the line from
        // turning negative.
        const auto outline = box.reduced(0.75f).withSize(std::max(0.0f, box.getWidth() - 1.5f),
                                                         std::max(0.0f, box.getHeight() - 1.5f));
        if (dragModule == m)
        {
            g.setColour(themeColour(0));
            KeptShape::drawRoundedRectangle(g, outline, 12.0f, 2.5f);
        }
        else
        {
            g.setColour(activeOf[m] ? moduleColour(m).withAlpha(0.7f) : uiColour(uiLine));
            KeptShape::drawRoundedRectangle(g, outline, 12.0f, 1.5f);
        }
        const juce::Rectangle<float> caption(box.getX() + 12.0f, box.getY(),
                                             std::max(0.0f, box.getWidth() - 24.0f),
                                             std::max(0.0f, std::min(box.getHeight(), 34.0f)));
        g.setColour(activeOf[m] ? moduleColour(m) : uiColour(uiDim));
        g.setFont(themeFont(16.0f, juce::Font::bold));
        g.drawText(juce::String(k + 1) + "  " + moduleNames[m], caption, juce::Justification::centredLeft);
        g.setColour(uiColour(uiStrong));
        g.setFont(themeFont(12.0f));
        g.drawText(juce::String::fromUTF8("\xe2\x87\x86 drag"), caption, juce::Justification::centredRight);
        // Arrows join a box to its right-hand neighbour, so the last place has none. They are left
        // out during a drag, when the moved box would no longer meet them. The 17 px drop puts
        // them at half the caption's 34 px height.
        if (k < 3 && dragModule < 0)
        {
            const auto next = moduleBounds[(size_t)order[k + 1]];
            g.setColour(uiColour(uiDim).withMultipliedAlpha(0.6f));
            const float y = box.getY() + 17.0f;
            g.drawArrow({box.getRight() + 2.0f, y, next.getX() - 2.0f, y}, 1.5f, 6.0f, 6.0f);
        }
    }

    g.setColour(uiColour(uiDim));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    // Captions sit in the 16 px above each knob and take the knob's own bounds, so no shift is
    // added here.
    for (int m = 0; m < 4; ++m)
        for (auto& [knob, caption] : moduleKnobs(m))
            g.drawText(caption, knob->getX(), knob->getY() - 16, knob->getWidth(), 16,
                       juce::Justification::centred);

    g.setFont(themeFont(12.0f));
    // The minimum scale of 1 forbids squeezing the letters to fit; long texts have to wrap within
    // the given number of lines.
    const auto fit = [&g](const juce::String& text, juce::Rectangle<int> area, int lines)
    { g.drawFittedText(text, area, juce::Justification::topLeft, lines, 1.0f); };
    fit(eqBoxText(), eqTextArea.translated(shift(moduleEq), 0), 3);
    fit(compDescription(juce::roundToInt(paramValue("compType"))),
        compTextArea.translated(shift(moduleComp), 0), 3);
    fit("Warm saturation, a low-end bump and a soft high cut, like a pushed tape machine",
        tapeTextArea.translated(shift(moduleTape), 0), 6);
    fit("Slow random pitch + timing wander so loops feel alive. Stays in key (max ~10 cents)",
        driftTextArea.translated(shift(moduleDrift), 0), 6);

    if (autoGainButton.getToggleState())
    {
        g.setColour(uiColour(uiStrong));
        g.setFont(themeFont(11.0f));
        // A relaxed load is enough, since the number is only displayed and no other data is read
        // on the strength of it.
        const float gain = processor.getMixRack().getEq().autoGainDb.load(std::memory_order_relaxed);
        g.drawText("auto " + juce::String(gain, 1) + " dB", autoGainButton.getRight() + 4,
                   autoGainButton.getY(), 56, autoGainButton.getHeight(), juce::Justification::centredLeft);
    }

    // Bar and number share the same limit of 0 to 20 dB: 5 dB fills a quarter of the meter, and 25
    // dB is drawn and printed as 20.
    const auto meter = grMeterArea.translated(shift(moduleComp), 0).toFloat();
    const float gr = juce::jlimit(0.0f, 20.0f, grShown);
    g.setColour(uiColour(uiInset));
    KeptShape::fillRoundedRectangle(g, meter, 4.0f);
    g.setColour(themeColour(2));
    KeptShape::fillRoundedRectangle(g, meter.withWidth(meter.getWidth() * gr / 20.0f), 4.0f);
    g.setColour(uiColour(uiText));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText("GR " + juce::String(gr, 1) + " dB", meter, juce::Justification::centred);
}

void MixPanel::paintOverChildren(juce::Graphics& g)
{
    paintCubeIcon(g);
}

void MixPanel::paintCubeIcon(juce::Graphics& g)
{
    const auto b = randomButton.getBounds().toFloat();
    // The icon is 4 px lower than the button and starts 12 px in. For a 40 px high button s is 36,
    // which puts the centre 30 px from the left edge and 20 px down.
    const float s = std::max(0.0f, b.getHeight() - 4.0f);
    const juce::Point<float> c(b.getX() + 12.0f + s / 2.0f, b.getY() + 2.0f + s / 2.0f);
    const float pi = juce::MathConstants<float>::pi;
    float r = s / 2.0f, theta = 0.0f;
    // As spin runs from 0 to 1 the cube shrinks by up to 18 percent at the midpoint and grows
    // back, while the turn starts fast and slows: at 0.5 it has done 1 - 0.125 = 0.875 of a full
    // circle. Both ends match the resting pose, so starting and stopping cause no jump.
    if (spin >= 0.0f)
    {
        r = s / 2.0f * (1.0f - 0.18f * std::sin(pi * spin));
        theta = 2.0f * pi * (1.0f - std::pow(1.0f - spin, 3.0f));
    }
    const auto transform = juce::AffineTransform::rotation(theta).translated(c);
    // The outline of a cube seen corner-on, built around the origin so that the transform can
    // rotate it about its centre before moving it into place. 0.866 is the cosine of 30 degrees.
    juce::Path hexagon;
    hexagon.startNewSubPath(0.0f, -r);
    hexagon.lineTo(0.866f * r, -0.5f * r);
    hexagon.lineTo(0.866f * r, 0.5f * r);
    hexagon.lineTo(0.0f, r);
    hexagon.lineTo(-0.866f * r, 0.5f * r);
    hexagon.lineTo(-0.866f * r, -0.5f * r);
    hexagon.closeSubPath();
    g.setColour(juce::Colour(0xff0b0b0e));
    g.fillPath(hexagon, transform);

    const juce::Colour palette[6] = {themeColour(0),           themeColour(2),
                                     juce::Colour(0xff2ecfb0), juce::Colour(0xff8b6cff),
                                     juce::Colour(0xffe9e9ec), juce::Colour(0xff3ea8ff)};
    using P = juce::Point<float>;
    // Each face is a corner o and two steps u and v, each a third of an edge long. In order they
    // are the top, left and right faces, darkened by shade to give depth.
    const struct
    {
        P o, u, v;
        float shade;
    } faces[3] = {
        {P(-0.866f * r, -0.5f * r), P(0.866f * r / 3, -0.5f * r / 3), P(0.866f * r / 3, 0.5f * r / 3), 1.0f},
        {P(-0.866f * r, -0.5f * r), P(0.866f * r / 3, 0.5f * r / 3), P(0.0f, r / 3), 0.78f},
        {P(0.0f, 0.0f), P(0.866f * r / 3, -0.5f * r / 3), P(0.0f, r / 3), 0.6f}};
    for (int f = 0; f < 3; ++f)
        for (int a = 0; a < 3; ++a)
            for (int col = 0; col < 3; ++col)
            {
                const auto& face = faces[f];
                // A sticker leaves 0.12 of its cell free on each side and covers the 0.76 between,
                // so the dark hexagon shows through as the grid.
                const P p = face.o + face.u * (a + 0.12f) + face.v * (col + 0.12f);
                juce::Path sticker;
                sticker.startNewSubPath(p);
                sticker.lineTo(p + face.u * 0.76f);
                sticker.lineTo(p + face.u * 0.76f + face.v * 0.76f);
                sticker.lineTo(p + face.v * 0.76f);
                sticker.closeSubPath();
                // The 27 stickers are stored face by face: f = 1, a = 2, col = 0 reads entry 15.
                // The clamp holds a stored number within the six colours.
                const auto colour = palette[juce::jlimit(0, 5, stickers[(size_t)(9 * f + 3 * a + col)])];
                g.setColour(colour.withBrightness(std::min(1.0f, colour.getBrightness() * face.shade)));
                g.fillPath(sticker, transform);
            }

    g.setColour(themeColour(0));
    // The label uses the button's own font and the room right of the cube, ending 6 px before the
    // button's edge.
    g.setFont(getLookAndFeel().getTextButtonFont(randomButton, randomButton.getHeight()));
    g.drawText("QUORVANE",
               juce::Rectangle<float>(b.getX() + 16.0f + s, b.getY(),
                                      std::max(0.0f, b.getWidth() - s - 22.0f), b.getHeight()),
               juce::Justification::centred);
}

} // namespace quorvane::mix

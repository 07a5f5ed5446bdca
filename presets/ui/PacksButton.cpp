/*
 * Draws an animated button about thirty times a second. The timer moves pulsePhase on and asks for
 * a repaint, and paintButton derives both the glow's strength and the light band's place from that
 * one number. Painting goes from back to front: glow, outline, face, light band, icon, label. The
 * "packs_seen" setting is read on each paint, so a change shows at the next frame.
 */
#include "PacksButton.h"

#include "services/SettingsStore.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{

// Each of red, green and blue moved towards white by the factor; alpha kept.
juce::Colour brightened(juce::Colour c, float b)
{
    // Divides the distance to white by 1 + b, so no channel passes 255 while b is 0 or more. With
    // b = 0.4, a value of 100 becomes 255 - 155 / 1.4, rounded to 144.
    const auto lift = [b](juce::uint8 v)
    { return (juce::uint8)juce::roundToInt(255.0f - (255.0f - v) / (1.0f + b)); };
    return juce::Colour(lift(c.getRed()), lift(c.getGreen()), lift(c.getBlue()), c.getAlpha());
}

} // namespace

PacksButton::PacksButton() : juce::Button("PACKS")
{
    // The glow rings lie partly outside the bounds and would be cut off there with clipping on.
    setPaintingIsUnclipped(true);
    startTimer(33);
}

PacksButton::~PacksButton() = default;

void PacksButton::timerCallback()
{
    pulsePhase += 1.0f / 30.0f;
    repaint();
}

void PacksButton::paintButton(juce::Graphics& g, bool isMouseOver, bool isDown)
{
    const float w = (float)getWidth();
    const float h = (float)getHeight();
    const float iw = juce::jmax(w - 3.0f, 0.0f);
    const float ih = juce::jmax(h - 3.0f, 0.0f);

    const bool seen = settings::get("packs_seen", "0").toString() == "1";
    const float s = seen ? 0.6f : 1.0f;
    const float p = 0.5f + 0.5f * std::sin(juce::MathConstants<float>::twoPi * pulsePhase / 1.4f);

    // Largest ring first, so the smaller, stronger ones end up on top. Ring 3 starts at 1.5 - 6 =
    // -4.5 and is 12 wider than the face.
    for (int n = 3; n >= 1; --n)
    {
        const float fn = (float)n;
        g.setColour(juce::Colour(glowRed).withAlpha(juce::jlimit(0.0f, 1.0f, (0.1f + 0.16f * p) * s / fn)));
        g.fillRoundedRectangle(1.5f - 2.0f * fn, 1.5f - 2.0f * fn, iw + 4.0f * fn, ih + 4.0f * fn,
                               2.0f * fn + 6.0f);
    }

    g.setColour(themeColour(2).withAlpha(juce::jlimit(0.0f, 1.0f, (0.3f + 0.4f * p) * s)));
    g.drawRoundedRectangle(1.0f, 1.0f, iw + 1.0f, ih + 1.0f, 7.0f, 2.0f + 1.5f * p);

    const float b = isMouseOver ? 0.4f : 0.15f;
    const float d = isDown ? 1.0f : 0.0f;
    g.setGradientFill(juce::ColourGradient(brightened(themeColour(0), b), 1.5f, 0.0f,
                                           brightened(themeColour(2), b), iw + 1.5f, 0.0f, false));
    g.fillRoundedRectangle(1.5f + d, 1.5f + d, iw - 2.0f * d, ih - 2.0f * d, 6.0f);

    {
        juce::Graphics::ScopedSaveState clipped(g);
        juce::Path face;
        face.addRoundedRectangle(1.5f, 1.5f, iw, ih, 6.0f);
        g.reduceClipRegion(face);
        const float t = std::fmod(pulsePhase, 3.5f) / 0.9f;
        if (t < 1.0f)
        {
            // At t = 0 the band's right tip, x + 30, is at 1.5, the face's left edge; as t nears 1
            // its left tip nears iw + 31.5, past the right edge. It so enters and leaves
            // completely.
            const float x = t * (iw + 60.0f) - 28.5f;
            juce::Path band;
            band.startNewSubPath(x, ih + 1.5f);
            band.lineTo(x + 14.0f, ih + 1.5f);
            band.lineTo(x + 30.0f, 1.5f);
            band.lineTo(x + 16.0f, 1.5f);
            band.closeSubPath();
            g.setColour(juce::Colours::white.withAlpha((juce::uint8)97));
            g.fillPath(band);
        }
    }

    const float q = juce::jmin(juce::jmax(iw - 18.0f, 0.0f), 13.0f);
    const float left = 10.5f + (q - 13.0f) / 2.0f;
    const float top = 1.5f + (ih - 13.0f) / 2.0f;
    const float cell = 13.0f / 3.0f;
    g.setColour(juce::Colours::white.withAlpha((juce::uint8)235));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.fillRoundedRectangle(left + 0.6f + (float)i * cell, top + 0.6f + (float)j * cell, cell - 1.2f,
                                   cell - 1.2f, 1.0f);

    // What the icon leaves is split into a gap of at most 5 and the label. For iw = 85, r is 67 -
    // 13 = 54, so the label starts at 28.5 and is 49 wide.
    const float r = juce::jmax(iw - 18.0f, 0.0f) - q;
    const float gap = juce::jmin(r, 5.0f);
    const juce::String label = currentThemeIndex == themeSketch ? "packs" : "PACKS";
    g.setFont(themeFont(15.0f, juce::Font::bold));
    const juce::Rectangle<float> area(10.5f + q + gap, 2.5f, juce::jmax(0.0f, r - gap), ih);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)64));
    g.drawText(label, area, juce::Justification::centred, true);
    g.setColour(juce::Colours::white);
    g.drawText(label, area.withY(1.5f), juce::Justification::centred, true);
}

} // namespace quorvane

#include "EqGraph.h"

#include "EqBandTraits.h"
#include "mix/dsp/RackTables.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane::mix
{
namespace
{
juce::String signedDb(float v)
{
    return (v >= 0.0f ? "+" : "") + juce::String(v, 1);
}
} // namespace

juce::Path EqGraph::curvePath(const std::array<float, numPoints>& curve) const
{
    juce::Path p;
    const float w = (float)getWidth();
    for (int j = 0; j < numPoints; ++j)
    {
        const float x = j * w / 219.0f, y = yForGain(curve[(size_t)j]);
        if (j == 0)
            p.startNewSubPath(x, y);
        else
            p.lineTo(x, y);
    }
    return p;
}

void EqGraph::paintGrid(juce::Graphics& g, bool)
{
    const int w = getWidth(), h = getHeight();
    g.setFont(themeFont(10.5f));
    static constexpr float freqs[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (float f : freqs)
    {
        const int x = (int)xForHz(f);
        if (h > 4)
        {
            g.setColour(uiColour(uiLine).withMultipliedAlpha(0.8f));
            g.fillRect(x, 2, 1, h - 4);
        }
        if (f > 20.0f && f < 20000.0f)
        {
            g.setColour(uiColour(uiStrong));
            const auto label = f < 1000.0f ? juce::String((int)f) : juce::String((int)(f / 1000.0f)) + "k";
            g.drawText(label, x + 3, h - 15, 34, 12, juce::Justification::centredLeft);
        }
    }
    const int r = rangeDb, step = r <= 6 ? 2 : r <= 12 ? 3 : r <= 18 ? 6 : 10;
    for (int gain = -r; gain <= r; gain += step)
    {
        const int y = (int)yForGain((float)gain);
        if (w > 4)
        {
            g.setColour(gain == 0 ? uiColour(uiDim).withMultipliedAlpha(0.5f)
                                  : uiColour(uiLine).withMultipliedAlpha(0.8f));
            g.fillRect(2, y, w - 4, 1);
        }
        if (gain != r && gain != -r)
        {
            g.setColour(uiColour(uiStrong));
            g.drawText(gain > 0 ? "+" + juce::String(gain) : juce::String(gain), w - 30, y - 7, 26, 12,
                       juce::Justification::centredRight);
        }
    }
}

void EqGraph::paintSpectra(juce::Graphics& g, bool active)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    const double rate = processor.getCurrentSampleRate();
    auto spectrum = [&](const SpectrumTrace& trace)
    {
        juce::Path p;
        for (int x = 0; x <= (int)w; x += 2)
        {
            const float level = juce::jlimit(-84.0f, 0.0f, trace.levelAt(x / w, rate));
            const float y = h + (6.0f - h) * (level + 84.0f) / 84.0f;
            if (x == 0)
                p.startNewSubPath((float)x, y);
            else
                p.lineTo((float)x, y);
        }
        return p;
    };
    if (w <= 0.0f)
        return;
    const auto stroke = [&g](const juce::Path& p, float thickness)
    {
        juce::Path outline;
        juce::PathStrokeType(thickness).createStrokedPath(
            outline, p, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        KeptShape::fillOnce(g, outline);
    };
    if (ticksSincePre < 15 && active)
    {
        g.setColour(uiColour(uiDim).withMultipliedAlpha(0.45f));
        stroke(spectrum(preTrace), 1.0f);
    }
    auto post = spectrum(postTrace);
    auto area = post;
    area.lineTo(w, h);
    area.lineTo(0.0f, h);
    area.closeSubPath();
    g.setColour(uiColour(uiText).withMultipliedAlpha(0.07f));
    KeptShape::fillOnce(g, area);
    g.setColour(uiColour(uiText).withMultipliedAlpha(0.18f));
    stroke(area, 1.0f);
}

// The outline Graphics::strokePath would fill, made again only when the curve or the pixel scale changed.
const juce::Path& EqGraph::keptStroke(KeptStroke& kept, juce::Path line, float thickness, float scale)
{
    if (kept.scale != scale || !(kept.line == line))
    {
        kept.outline.clear();
        juce::PathStrokeType(thickness).createStrokedPath(kept.outline, line, {}, scale);
        kept.line = std::move(line);
        kept.scale = scale;
    }
    return kept.outline;
}

void EqGraph::paintCurves(juce::Graphics& g, bool active)
{
    const float w = (float)getWidth();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int bandsOn = activeBandCount();
    if (settings.model == eqOff || bandsOn == 0)
    {
        g.setColour(uiColour(uiDim));
        g.setFont(themeFont(15.0f));
        g.drawText(settings.model == eqOff ? "Pick an EQ model below, or double-click here to add a band"
                                           : "Double-click to add a band. Drag it, scroll for width (Q), "
                                             "right-click for type, slope, L/R/M/S, solo",
                   juce::Rectangle<int>(0, 0, getWidth(), std::max(getHeight() - 20, 0)),
                   juce::Justification::centred);
    }
    for (int i = 0; i < numEqBands; ++i)
    {
        const auto& band = settings.bands[(size_t)i];
        if (!movesDynamically(band))
            continue;
        auto area = curvePath(bandCurves[(size_t)i]);
        for (int j = numPoints - 1; j >= 0; --j)
            area.lineTo(j * w / 219.0f, yForGain(bandDynCurves[(size_t)i][(size_t)j]));
        area.closeSubPath();
        g.setColour(bandColour(i).withAlpha(i == selectedBand ? 0.22f : 0.12f));
        dynamicAreaShapes[(size_t)i].fill(g, area);
    }
    const float zero = yForGain(0.0f);
    for (int i = 0; i < numEqBands; ++i)
    {
        if (!settings.bands[(size_t)i].on)
            continue;
        const auto line = curvePath(bandCurves[(size_t)i]);
        if (i == selectedBand)
        {
            auto area = line;
            area.lineTo(w, zero);
            area.lineTo(0.0f, zero);
            area.closeSubPath();
            g.setColour(bandColour(i).withAlpha(0.18f));
            selectedAreaShape.fill(g, area);
        }
        g.setColour(bandColour(i).withAlpha(i == selectedBand ? 0.8f : 0.35f));
        bandStrokeShapes[(size_t)i].fill(g, keptStroke(bandStrokes[(size_t)i], line, 1.2f, scale));
    }
    if (settings.model != eqOff && bandsOn > 0)
    {
        g.setColour(uiColour(uiText).withMultipliedAlpha(active ? 0.95f : 0.45f));
        totalStrokeShape.fill(g, keptStroke(totalStroke, curvePath(totalCurve), 2.4f, scale));
        if (active && dynamicMoving)
        {
            g.setColour(themeColour(2).withMultipliedAlpha(0.95f));
            juce::Path outline;
            juce::PathStrokeType(1.7f).createStrokedPath(outline, curvePath(liveCurve), {}, scale);
            KeptShape::fillOnce(g, outline);
        }
    }
}

namespace
{
// The paths Graphics::fillEllipse and Graphics::drawEllipse (for a circle) fill.
juce::Path ellipsePath(juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse(area);
    return p;
}

juce::Path ringPath(juce::Rectangle<float> area, float thickness)
{
    juce::Path p;
    p.addEllipse(area.expanded(thickness * 0.5f));
    p.addEllipse(area.reduced(thickness * 0.5f));
    p.setUsingNonZeroWinding(false);
    return p;
}
} // namespace

void EqGraph::paintHandles(juce::Graphics& g)
{
    const auto& eq = processor.getMixRack().getEq();
    const int solo = processor.getSoloBand();
    const auto numberFont = themeFont(11.0f, juce::Font::bold);
    for (int i = 0; i < numEqBands; ++i)
    {
        const auto& band = settings.bands[(size_t)i];
        if (!band.on)
            continue;
        auto& shapes = handleShapes[(size_t)i];
        const auto pos = handlePosition(i);
        const float x = pos.x, y = pos.y, r = i == selectedBand ? 9.0f : 7.5f;
        const auto colour = bandColour(i);
        if (movesDynamically(band))
        {
            g.setColour(themeColour(2).withMultipliedAlpha(0.9f));
            const float d = eq.dynGainDb[(size_t)i].load(std::memory_order_relaxed);
            if (std::abs(d) > 0.05f)
            {
                const float y2 = yForGain(band.gainDb + d);
                g.drawLine(x, y, x, y2, 2.0f);
                g.fillEllipse(x - 3.0f, y2 - 3.0f, 6.0f, 6.0f);
            }
            shapes.ring.fill(
                g, ringPath({x - r - 4.5f, y - r - 4.5f, 2.0f * (r + 4.5f), 2.0f * (r + 4.5f)}, 1.2f));
        }
        if (i == solo)
        {
            g.setColour(themeColour(2).withAlpha((juce::uint8)89));
            shapes.solo.fill(g, ellipsePath({x - 16.0f, y - 16.0f, 32.0f, 32.0f}));
        }
        g.setColour(colour.withAlpha(i == selectedBand || i == hoverBand ? 1.0f : 0.85f));
        shapes.dot.fill(g, ellipsePath({x - r, y - r, 2.0f * r, 2.0f * r}));
        if (i == selectedBand)
        {
            g.setColour(uiColour(uiText));
            shapes.selected.fill(
                g, ringPath({x - r - 3.0f, y - r - 3.0f, 2.0f * (r + 3.0f), 2.0f * (r + 3.0f)}, 1.5f));
        }
        g.setColour(uiColour(uiDeepest));
        g.setFont(numberFont);
        g.drawText(juce::String(i + 1), juce::Rectangle<float>(x - r, y - r, 2.0f * r, 2.0f * r),
                   juce::Justification::centred);
        if (band.stereo != stereoBoth)
        {
            g.setColour(colour);
            g.setFont(themeFont(9.5f, juce::Font::bold));
            g.drawText(juce::String::charToString(stereoModeName(band.stereo)[0]),
                       juce::Rectangle<float>(x + r, y - 8.0f, 14.0f, 10.0f),
                       juce::Justification::centredLeft);
        }
    }
}

juce::String EqGraph::infoText(const EqBand& band) const
{
    auto text = juce::String(bandTypeName(band.type)) + "  " + hzText(band.freqHz);
    if (gainType(band.type))
        text << "  " << signedDb(band.gainDb) << " dB";
    if (cutType(band.type))
        text << "  " << slopeName(band.slope);
    else if (band.type != flatTilt)
        text << "  Q " << juce::String(band.q, 2);
    if (band.dynamic && dynamicType(band.type))
        text << "  DYN " << signedDb(band.rangeDb) << " @ " << juce::String(band.thresholdDb);
    return text;
}

void EqGraph::paintInfoAndChrome(juce::Graphics& g, bool active)
{
    const int w = getWidth(), h = getHeight();
    const int shown = dragBand >= 0 ? dragBand : hoverBand;
    if (shown >= 0 && settings.bands[(size_t)shown].on)
    {
        const auto text = infoText(settings.bands[(size_t)shown]);
        const auto font = themeFont(12.0f, juce::Font::bold);
        const auto pos = handlePosition(shown);
        const float bw = (float)((int)font.getStringWidthFloat(text) + 16);
        const float left = juce::jlimit(4.0f, 4.0f + std::max((w - 8.0f) - bw, 0.0f), pos.x - bw / 2.0f);
        const float top = juce::jlimit(4.0f, 4.0f + std::max((h - 8.0f) - 22.0f, 0.0f), pos.y - 40.0f);
        const juce::Rectangle<float> box(left, top, std::min(bw, std::max(w - 8.0f, 0.0f)),
                                         std::min(22.0f, std::max(h - 8.0f, 0.0f)));
        g.setColour(uiColour(uiPanel).withAlpha((juce::uint8)242));
        KeptShape::fillRoundedRectangle(g, box, 5.0f);
        g.setColour(bandColour(shown));
        KeptShape::drawRoundedRectangle(g, box, 5.0f, 1.2f);
        g.setColour(uiColour(uiText));
        g.setFont(font);
        g.drawText(text, box, juce::Justification::centred);
    }

    const auto range = rangeButtonBounds();
    g.setColour(uiColour(uiPanel).withAlpha((juce::uint8)217));
    KeptShape::fillRoundedRectangle(g, range, 4.0f);
    g.setColour(uiColour(uiDim));
    KeptShape::drawRoundedRectangle(g, range, 4.0f, 1.0f);
    g.setColour(uiColour(uiText));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText(juce::String::fromUTF8("\xc2\xb1") + juce::String(rangeDb) + " dB", range,
               juce::Justification::centred);

    if (active)
    {
        g.setFont(themeFont(10.5f));
        g.setColour(uiColour(uiText).withAlpha((juce::uint8)89));
        g.fillRect(10, 10, 14, 6);
        g.setColour(uiColour(uiDim));
        g.drawText("POST", 28, 6, 132, 14, juce::Justification::centredLeft);
        if (ticksSincePre < 15)
        {
            g.setColour(uiColour(uiDim).withAlpha((juce::uint8)153));
            g.drawLine(66.0f, 13.0f, 80.0f, 13.0f, 1.2f);
            g.setColour(uiColour(uiDim));
            g.drawText("PRE", 84, 6, 76, 14, juce::Justification::centredLeft);
        }
    }
}

void EqGraph::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setColour(uiColour(uiInset));
    KeptShape::fillRoundedRectangle(g, {0.0f, 0.0f, w, h}, 10.0f);
    g.setColour(uiColour(uiLine));
    KeptShape::drawRoundedRectangle(g, {0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f)},
                                    10.0f, 1.0f);
    const bool active = processor.getRawParameter("rackOn")->load() > 0.5f && settings.model >= 1;
    paintGrid(g, active);
    paintSpectra(g, active);
    paintCurves(g, active);
    paintHandles(g);
    paintInfoAndChrome(g, active);
}

} // namespace quorvane::mix

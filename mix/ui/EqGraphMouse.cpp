#include "EqGraph.h"

#include "EqBandTraits.h"
#include "mix/dsp/RackTables.h"
#include "visuals/ThemePalette.h"

namespace quorvane::mix
{

juce::Rectangle<float> EqGraph::rangeButtonBounds() const noexcept
{
    return {getWidth() - 74.0f, 8.0f, 64.0f, 18.0f};
}

void EqGraph::mouseMove(const juce::MouseEvent& e)
{
    const int b = bandAt(e.position);
    if (b != hoverBand)
    {
        hoverBand = b;
        repaint();
    }
}

void EqGraph::mouseExit(const juce::MouseEvent&)
{
    hoverBand = -1;
    repaint();
}

void EqGraph::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.position;
    if (p.x >= getWidth() - 74.0f && p.x < getWidth() - 10.0f && p.y >= 8.0f && p.y < 26.0f)
    {
        rangeDb = rangeDb == 6 ? 12 : rangeDb == 12 ? 18 : rangeDb == 18 ? 30 : 6;
        repaint();
        return;
    }
    const int b = bandAt(p);
    if (!e.mods.isRightButtonDown())
    {
        selectBand(b);
        if (b >= 0)
        {
            if (dragBand >= 0 && gestureOpen)
                dragGesture(dragBand, false);
            dragBand = b;
            dragStart = p;
            dragStartHz = settings.bands[(size_t)b].freqHz;
            dragStartGain = settings.bands[(size_t)b].gainDb;
            dragGesture(b, true);
        }
    }
    else if (b >= 0)
    {
        selectBand(b);
        juce::Component::SafePointer<EqGraph> safe(this);
        buildBandMenu(b).showMenuAsync(
            juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
                juce::Rectangle<int>(e.getScreenPosition(), e.getScreenPosition())),
            [b, safe](int id) { bandMenuResult(id, b, safe); });
    }
}

void EqGraph::mouseDrag(const juce::MouseEvent& e)
{
    if (dragBand < 0)
        return;
    const float k = e.mods.isShiftDown() ? 0.2f : 1.0f;
    const float dx = (e.position.x - dragStart.x) * k, dy = (e.position.y - dragStart.y) * k;
    const float hz = (float)(20.0 * std::pow(1000.0, (xForHz(dragStartHz) + dx) / std::max(getWidth(), 1)));
    setBandParam(dragBand, "Hz", juce::jlimit(10.0f, 22000.0f, hz));
    if (gainType(settings.bands[(size_t)dragBand].type))
    {
        const float half = (getHeight() - 22.0f) / 2.0f;
        const float g = (half + 11.0f - (yForGain(dragStartGain) + dy)) / half * (float)rangeDb;
        setBandParam(dragBand, "Gain", juce::jlimit(-30.0f, 30.0f, g));
    }
    readSettings();
    computeCurves();
    repaint();
}

void EqGraph::mouseUp(const juce::MouseEvent&)
{
    if (dragBand >= 0 && gestureOpen)
        dragGesture(dragBand, false);
    dragBand = -1;
}

void EqGraph::mouseDoubleClick(const juce::MouseEvent& e)
{
    const int b = bandAt(e.position);
    if (b < 0)
    {
        const float half = (getHeight() - 22.0f) / 2.0f;
        addBand((float)(20.0 * std::pow(1000.0, e.position.x / std::max(getWidth(), 1))),
                (half + 11.0f - e.position.y) / half * (float)rangeDb);
        return;
    }
    setBandParam(b, "On", 0.0f);
    processor.clearSoloBandOnMessageThread(b);
    selectedBand = -1;
    if (onBandSelected)
        onBandSelected(-1);
    repaint();
}

void EqGraph::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    int b = bandAt(e.position);
    if (b < 0)
        b = selectedBand;
    if (b < 0 || !settings.bands[(size_t)b].on)
        return;
    const auto& band = settings.bands[(size_t)b];
    if (cutType(band.type))
        setBandParam(b, "Slope", (float)juce::jlimit(0, 8, band.slope + (wheel.deltaY > 0.0f ? 1 : -1)));
    else if (band.type != flatTilt)
        setBandParam(b, "Q", juce::jlimit(0.1f, 18.0f, band.q * std::exp(1.2f * wheel.deltaY)));
}

// ---- band menu ----

juce::PopupMenu EqGraph::buildBandMenu(int b) const
{
    const auto& band = settings.bands[(size_t)juce::jlimit(0, numEqBands - 1, b)];
    juce::PopupMenu menu, types, slopes, stereo, speed;
    menu.addSectionHeader("BAND " + juce::String(b + 1));
    for (int t = 0; t < numBandTypes; ++t)
        types.addItem(100 + t, bandTypeName(t), true, band.type == t);
    menu.addSubMenu("Type", types);
    const bool cut = cutType(band.type);
    for (int s = 0; s < numSlopes; ++s)
        slopes.addItem(200 + s, slopeName(s), cut, band.slope == s);
    menu.addSubMenu("Slope", slopes, cut);
    for (int s = 0; s < numStereoModes; ++s)
        stereo.addItem(300 + s, stereoModeName(s), true, band.stereo == s);
    menu.addSubMenu("Stereo", stereo);
    menu.addItem(403, "Dynamic (moves only when this part gets loud)", dynamicType(band.type), band.dynamic);
    const float atk = processor.getRawParameter("eqAtk")->load();
    speed.addItem(500, "FAST (1 ms / 60 ms)", true, atk < 3.0f);
    speed.addItem(501, "MEDIUM (10 ms / 150 ms)", true, atk >= 3.0f && atk < 25.0f);
    speed.addItem(502, "SLOW (40 ms / 500 ms)", true, atk >= 25.0f);
    menu.addSubMenu("Dynamic speed (all bands)", speed);
    menu.addItem(400, "Solo (hear just this band)", true, processor.getSoloBand() == b);
    menu.addItem(401, "Reset gain to 0 dB", gainType(band.type));
    menu.addItem(404, "Flip gain (boost <> cut)", gainType(band.type));
    menu.addSeparator();
    menu.addItem(402, "Remove band");
    return menu;
}

void EqGraph::bandMenuResult(int id, int b, juce::Component::SafePointer<EqGraph> safe)
{
    auto* graph = safe.getComponent();
    if (id == 0 || graph == nullptr)
        return;
    const auto& band = graph->settings.bands[(size_t)b];
    auto& processor = graph->processor;
    if (id >= 100 && id <= 109)
        graph->setBandParam(b, "Type", (float)(id - 100));
    else if (id >= 200 && id <= 208)
        graph->setBandParam(b, "Slope", (float)(id - 200));
    else if (id >= 300 && id <= 304)
        graph->setBandParam(b, "St", (float)(id - 300));
    else if (id == 400)
        processor.setSoloBandOnMessageThread(processor.getSoloBand() == b ? -1 : b);
    else if (id == 401)
        graph->setBandParam(b, "Gain", 0.0f);
    else if (id == 402)
    {
        graph->setBandParam(b, "On", 0.0f);
        processor.clearSoloBandOnMessageThread(b);
        graph->selectBand(-1);
    }
    else if (id == 403)
        graph->setBandParam(b, "Dyn", band.dynamic ? 0.0f : 1.0f);
    else if (id == 404)
        graph->setBandParam(b, "Gain", -band.gainDb);
    else if (id >= 500 && id <= 502)
    {
        static constexpr float attack[3] = {1.0f, 10.0f, 40.0f}, release[3] = {60.0f, 150.0f, 500.0f};
        graph->setParam("eqAtk", attack[id - 500]);
        graph->setParam("eqRel", release[id - 500]);
    }
    graph->refresh();
}

} // namespace quorvane::mix

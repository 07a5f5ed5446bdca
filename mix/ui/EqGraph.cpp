#include "EqGraph.h"

#include "mix/dsp/AnalogSection.h"
#include "mix/dsp/EqBiquad.h"
#include "mix/dsp/RackTables.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane::mix
{
namespace
{
constexpr int uiInset = 5, uiLine = 2, uiText = 3, uiDim = 4, uiPanel = 1, uiStrong = 7, uiShadow = 8;

bool gainType(int t) noexcept
{
    return t == bell || t == lowShelf || t == highShelf || t == tilt || t == flatTilt;
}
bool dynamicType(int t) noexcept
{
    return t == bell || t == lowShelf || t == highShelf || t == tilt;
}
bool cutType(int t) noexcept
{
    return t == lowCut || t == highCut;
}
bool movesDynamically(const EqBand& b) noexcept
{
    return b.on && b.dynamic && dynamicType(b.type);
}

float displayedGain(const EqBand& b, float gainScale) noexcept
{
    return gainType(b.type) ? b.gainDb * gainScale / 100.0f : 0.0f;
}

juce::String signedDb(float v)
{
    return (v >= 0.0f ? "+" : "") + juce::String(v, 1);
}
} // namespace

juce::Colour bandColour(int band)
{
    static constexpr uint32_t table[8] = {0xFF35D6B4, 0xFFE8B84A, 0xFF8E73FF, 0xFFFF5FD2,
                                          0xFF3DA9FF, 0xFFD2672E, 0xFFB6FF5F, 0xFFE3264F};
    if (band <= 7)
        return juce::Colour(table[band < 0 ? 0 : band]);
    const double h = band * 0.618034 + 0.13;
    return juce::Colour::fromHSV((float)(h - std::floor(h)), 0.62f, 0.97f, 1.0f);
}

juce::String hzText(float hz)
{
    if (hz >= 1000.0f)
        return juce::String(hz / 1000.0f, hz < 10000.0f ? 2 : 1) + " kHz";
    return juce::String(juce::roundToInt(hz)) + " Hz";
}

EqGraph::EqGraph(QuorvaneProcessor& p) : processor(p)
{
    double sum = 0.0;
    for (int i = 0; i < fftPoints; ++i)
    {
        window[(size_t)i] =
            (float)(0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * i / (fftPoints - 1)));
        sum += window[(size_t)i];
    }
    for (auto& w : window)
        w = (float)(w * fftPoints / sum);
    postSpectrum.fill(-120.0f);
    preSpectrum.fill(-120.0f);
    postTrace.update(postSpectrum);
    preTrace.update(preSpectrum);
}

EqGraph::~EqGraph()
{
    // A graph closed mid-drag must not leave the host believing the band is still being touched.
    if (dragBand >= 0 && gestureOpen)
        dragGesture(dragBand, false);
}

float EqGraph::graphHz(int point) noexcept
{
    return (float)(20.0 * std::pow(1000.0, point / 219.0));
}

float EqGraph::xForHz(float hz) const noexcept
{
    return (float)(getWidth() * std::log(juce::jlimit(10.0f, 30000.0f, hz) / 20.0f) / std::log(1000.0));
}

float EqGraph::yForGain(float g) const noexcept
{
    const float r = (float)rangeDb;
    return 11.0f + (getHeight() - 22.0f) / 2.0f * (1.0f - juce::jlimit(-1.17f * r, 1.17f * r, g) / r);
}

juce::Point<float> EqGraph::handlePosition(int band) const noexcept
{
    const auto& b = settings.bands[(size_t)band];
    return {xForHz(b.freqHz), yForGain(gainType(b.type) ? b.gainDb : 0.0f)};
}

int EqGraph::bandAt(juce::Point<float> p) const noexcept
{
    int best = -1;
    float bestD = 196.0f;
    for (int i = 0; i < numEqBands; ++i)
    {
        if (!settings.bands[(size_t)i].on)
            continue;
        const float d = handlePosition(i).getDistanceSquaredFrom(p);
        if (d < bestD)
        {
            bestD = d;
            best = i;
        }
    }
    return best;
}

int EqGraph::activeBandCount() const noexcept
{
    int n = 0;
    for (const auto& b : settings.bands)
        n += b.on ? 1 : 0;
    return n;
}

void EqGraph::setParam(const juce::String& id, float value)
{
    if (auto* param = processor.getParameterTree().getParameter(id))
    {
        const auto& range = param->getNormalisableRange();
        param->setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(value)));
    }
}

void EqGraph::setBandParam(int band, const char* suffix, float value)
{
    setParam("b" + juce::String(band + 1) + suffix, value);
}

void EqGraph::dragGesture(int band, bool begin)
{
    for (const char* suffix : {"Hz", "Gain"})
        if (auto* param = processor.getParameterTree().getParameter("b" + juce::String(band + 1) + suffix))
        {
            if (begin)
                param->beginChangeGesture();
            else
                param->endChangeGesture();
        }
    gestureOpen = begin;
}

void EqGraph::readSettings()
{
    settings = processor.getRackSettings().eq;
}

void EqGraph::updateSpectrum(const AnalyserRing& ring, std::array<float, numBins>& levels,
                             SpectrumTrace& trace)
{
    std::fill(fftBuffer.begin(), fftBuffer.end(), 0.0f);
    ring.copyLatest(fftBuffer.data(), fftPoints);
    for (int i = 0; i < fftPoints; ++i)
        fftBuffer[(size_t)i] *= window[(size_t)i];
    fft.performFrequencyOnlyForwardTransform(fftBuffer.data());
    for (int i = 0; i < numBins; ++i)
    {
        const float c = fftBuffer[(size_t)i] * 4.0f / (float)fftPoints;
        const float level = c > 0.0f ? std::max(20.0f * std::log10(c), -120.0f) : -120.0f;
        float& stored = levels[(size_t)i];
        stored = level > stored ? level : stored + (level - stored) * 0.25f;
    }
    trace.update(levels);
}

float EqGraph::spectrumLevelAt(const std::array<float, numBins>& levels, float x) const noexcept
{
    return SpectrumTrace::levelAt(levels, x, processor.getCurrentSampleRate());
}

bool EqGraph::sameBands(const EqSettings& s) const noexcept
{
    for (size_t i = 0; i < (size_t)numEqBands; ++i)
    {
        const auto &a = s.bands[i], &b = settings.bands[i];
        if (a.on != b.on || a.type != b.type || a.freqHz != b.freqHz || a.gainDb != b.gainDb || a.q != b.q ||
            a.slope != b.slope || a.stereo != b.stereo || a.dynamic != b.dynamic || a.rangeDb != b.rangeDb ||
            a.thresholdDb != b.thresholdDb)
            return false;
    }
    return true;
}

void EqGraph::refresh()
{
    updateSpectrum(processor.getPostRingOnMessageThread(), postSpectrum, postTrace);
    const auto& pre = processor.getMixRack().eq.preRing;
    const auto counter = (uint32_t)pre.getWrittenCount();
    if (counter != preCounterSeen)
    {
        preCounterSeen = counter;
        ticksSincePre = 0;
        updateSpectrum(pre, preSpectrum, preTrace);
    }
    else if (ticksSincePre < 1000)
        ++ticksSincePre;

    const auto s = processor.getRackSettings().eq;
    const bool unchanged = curvesValid && s.sameDesign(settings) && sameBands(s);
    settings = s;
    if (!unchanged)
        computeCurves();
    computeLiveCurve();
    repaint();
}

void EqGraph::analogueCurve(const EqBand& band, int model, double rate, float gainDb,
                            std::array<float, numPoints>& out) const noexcept
{
    // One design for the band, evaluated at every graph frequency.
    const auto list = bandSections(band, model, rate, band.freqHz, band.q, gainDb);
    for (int j = 0; j < numPoints; ++j)
    {
        const double w = juce::MathConstants<double>::twoPi * graphHz(j) / rate;
        double mag = 1.0;
        for (int k = 0; k < list.count; ++k)
            mag *= std::abs(sectionResponse(list.sections[(size_t)k], w));
        out[(size_t)j] = (float)(20.0 * std::log10(std::max(mag, 1e-9)));
    }
}

void EqGraph::computeCurves()
{
    const double rate = std::max(processor.getCurrentSampleRate(), 22050.0);
    const int model = settings.model == eqOff ? eqClean : settings.model;
    totalCurve.fill(0.0f);
    for (size_t i = 0; i < (size_t)numEqBands; ++i)
    {
        const auto& band = settings.bands[i];
        auto& curve = bandCurves[i];
        auto& dyn = bandDynCurves[i];
        if (!band.on)
        {
            curve.fill(0.0f);
            dyn.fill(0.0f);
            continue;
        }
        const float g = displayedGain(band, settings.gainScale);
        const auto list = bandSections(band, model, rate, band.freqHz, band.q, g);
        std::array<Biquad, SectionList::capacity> biquads{};
        if (settings.phaseMode == zeroLatency)
            for (int k = 0; k < list.count; ++k)
            {
                float ratio = 0.0f;
                biquads[(size_t)k] = sectionBiquad(list.sections[(size_t)k], ratio);
            }
        for (int j = 0; j < numPoints; ++j)
        {
            const double f = graphHz(j);
            float v;
            if (f > 0.49 * rate)
                v = curve[(size_t)std::max(j - 1, 0)];
            else
            {
                const double w = juce::MathConstants<double>::twoPi * f / rate;
                if (settings.phaseMode == zeroLatency)
                {
                    double p = 1.0;
                    for (int k = 0; k < list.count; ++k)
                        p *= std::norm(biquads[(size_t)k].response(w));
                    v = (float)(10.0 * std::log10(std::max(p, 1e-18)));
                }
                else
                {
                    double p = 1.0;
                    for (int k = 0; k < list.count; ++k)
                        p *= std::abs(sectionResponse(list.sections[(size_t)k], w));
                    v = (float)(20.0 * std::log10(std::max(p, 1e-9)));
                }
            }
            curve[(size_t)j] = v;
            totalCurve[(size_t)j] += v;
        }
        if (band.dynamic && dynamicType(band.type))
            analogueCurve(band, model, rate, g + band.rangeDb, dyn);
        else
            dyn = curve;
    }
    curvesValid = true;
}

void EqGraph::computeLiveCurve()
{
    dynamicMoving = false;
    liveCurve = totalCurve;
    const double rate = std::max(processor.getCurrentSampleRate(), 22050.0);
    const int model = settings.model == eqOff ? eqClean : settings.model;
    const auto& eq = processor.getMixRack().eq;
    for (size_t i = 0; i < (size_t)numEqBands; ++i)
    {
        const auto& band = settings.bands[i];
        if (!movesDynamically(band))
            continue;
        const float d = eq.dynGainDb[i].load(std::memory_order_relaxed);
        if (std::abs(d) < 0.05f)
            continue;
        dynamicMoving = true;
        std::array<float, numPoints> moved;
        analogueCurve(band, model, rate, displayedGain(band, settings.gainScale) + d, moved);
        for (int j = 0; j < numPoints; ++j)
            liveCurve[(size_t)j] += moved[(size_t)j] - bandCurves[i][(size_t)j];
    }
}

void EqGraph::selectBand(int band)
{
    selectedBand = band;
    if (onBandSelected)
        onBandSelected(band);
    repaint();
}

void EqGraph::addBand(float hz, float gainDb)
{
    int band = -1;
    for (int i = 0; i < numEqBands && band < 0; ++i)
        if (!settings.bands[(size_t)i].on)
            band = i;
    if (band < 0)
    {
        if (onMessage)
            onMessage("All 24 bands are in use: double-click one to remove it");
        return;
    }
    const int type = hz < 32.0f ? lowCut : (hz > 15000.0f ? highCut : bell);
    setBandParam(band, "Type", (float)type);
    setBandParam(band, "Hz", juce::jlimit(20.0f, 20000.0f, hz));
    setBandParam(band, "Gain",
                 cutType(type) || std::abs(gainDb) < 1.0f ? 0.0f : juce::jlimit(-24.0f, 24.0f, gainDb));
    setBandParam(band, "Q", 1.0f);
    setBandParam(band, "Slope", 1.0f);
    setBandParam(band, "St", 0.0f);
    setBandParam(band, "Dyn", 0.0f);
    setBandParam(band, "On", 1.0f);
    if (settings.model == eqOff && onModelNeeded)
        onModelNeeded();
    if (processor.getRawParameter("rackOn")->load() < 0.5f)
        setParam("rackOn", 1.0f);
    readSettings();
    computeCurves();
    selectBand(band);
}

// ---- mouse ----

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

// ---- painting ----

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
    if (ticksSincePre < 15 && active)
    {
        g.setColour(uiColour(uiDim).withMultipliedAlpha(0.45f));
        g.strokePath(spectrum(preTrace), juce::PathStrokeType(1.0f));
    }
    auto post = spectrum(postTrace);
    auto area = post;
    area.lineTo(w, h);
    area.lineTo(0.0f, h);
    area.closeSubPath();
    g.setColour(uiColour(uiText).withMultipliedAlpha(0.07f));
    g.fillPath(area);
    g.setColour(uiColour(uiText).withMultipliedAlpha(0.18f));
    g.strokePath(area, juce::PathStrokeType(1.0f));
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
        g.fillPath(area);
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
            g.fillPath(area);
        }
        g.setColour(bandColour(i).withAlpha(i == selectedBand ? 0.8f : 0.35f));
        g.fillPath(keptStroke(bandStrokes[(size_t)i], line, 1.2f, scale));
    }
    if (settings.model != eqOff && bandsOn > 0)
    {
        g.setColour(uiColour(uiText).withMultipliedAlpha(active ? 0.95f : 0.45f));
        g.fillPath(keptStroke(totalStroke, curvePath(totalCurve), 2.4f, scale));
        if (active && dynamicMoving)
        {
            g.setColour(themeColour(2).withMultipliedAlpha(0.95f));
            g.strokePath(curvePath(liveCurve), juce::PathStrokeType(1.7f));
        }
    }
}

void EqGraph::paintHandles(juce::Graphics& g)
{
    const auto& eq = processor.getMixRack().eq;
    const int solo = processor.getSoloBand();
    for (int i = 0; i < numEqBands; ++i)
    {
        const auto& band = settings.bands[(size_t)i];
        if (!band.on)
            continue;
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
            g.drawEllipse(x - r - 4.5f, y - r - 4.5f, 2.0f * (r + 4.5f), 2.0f * (r + 4.5f), 1.2f);
        }
        if (i == solo)
        {
            g.setColour(themeColour(2).withAlpha((juce::uint8)89));
            g.fillEllipse(x - 16.0f, y - 16.0f, 32.0f, 32.0f);
        }
        g.setColour(colour.withAlpha(i == selectedBand || i == hoverBand ? 1.0f : 0.85f));
        g.fillEllipse(x - r, y - r, 2.0f * r, 2.0f * r);
        if (i == selectedBand)
        {
            g.setColour(uiColour(uiText));
            g.drawEllipse(x - r - 3.0f, y - r - 3.0f, 2.0f * (r + 3.0f), 2.0f * (r + 3.0f), 1.5f);
        }
        g.setColour(uiColour(uiShadow));
        g.setFont(themeFont(11.0f, juce::Font::bold));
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
        g.fillRoundedRectangle(box, 5.0f);
        g.setColour(bandColour(shown));
        g.drawRoundedRectangle(box, 5.0f, 1.2f);
        g.setColour(uiColour(uiText));
        g.setFont(font);
        g.drawText(text, box, juce::Justification::centred);
    }

    const auto range = rangeButtonBounds();
    g.setColour(uiColour(uiPanel).withAlpha((juce::uint8)217));
    g.fillRoundedRectangle(range, 4.0f);
    g.setColour(uiColour(uiDim));
    g.drawRoundedRectangle(range, 4.0f, 1.0f);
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
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 10.0f);
    g.setColour(uiColour(uiLine));
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), 10.0f, 1.0f);
    const bool active = processor.getRawParameter("rackOn")->load() > 0.5f && settings.model >= 1;
    paintGrid(g, active);
    paintSpectra(g, active);
    paintCurves(g, active);
    paintHandles(g);
    paintInfoAndChrome(g, active);
}

} // namespace quorvane::mix

/*
 * Computes what the equaliser graph shows and writes edits back as parameter changes. A refresh
 * turns recent audio into smoothed spectrum levels, fetches the settings and recomputes the band
 * curves only if they changed. It then shifts the total curve by the bands' current dynamic gain,
 * and a hash of the visible data decides whether to repaint. The settings member is a cached copy:
 * edits go to the processor's parameters and reach the graph when the settings are read again.
 */
#include "EqGraph.h"

#include "EqBandTraits.h"
#include "mix/dsp/AnalogSection.h"
#include "mix/dsp/EqBiquad.h"
#include "mix/dsp/RackTables.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>
#include <cstring>

namespace quorvane::mix
{
juce::Colour bandColour(int band)
{
    static constexpr uint32_t table[8] = {0xFF35D6B4, 0xFFE8B84A, 0xFF8E73FF, 0xFFFF5FD2,
                                          0xFF3DA9FF, 0xFFD2672E, 0xFFB6FF5F, 0xFFE3264F};
    if (band <= 7)
        return juce::Colour(table[band < 0 ? 0 : band]);
    // Stepping the hue by the golden ratio keeps neighbouring bands apart. Band 8 gives 5.074, so
    // its hue is 0.074.
    const double h = band * 0.618034 + 0.13;
    return juce::Colour::fromHSV((float)(h - std::floor(h)), 0.62f, 0.97f, 1.0f);
}

juce::String hzText(float hz)
{
    // Two decimals below 10 kHz, one from there up: 1500 reads "1.50 kHz" and 12500 reads "12.5
    // kHz".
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
    // Scales the Hann window to a mean of 1, so windowing leaves a steady tone's level unchanged
    // and updateSpectrum can divide by fftPoints alone.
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
    // Logarithmic over three decades: point 0 is 20 Hz, point 73 is 200 Hz and point 219 is 20
    // kHz.
    return (float)(20.0 * std::pow(1000.0, point / 219.0));
}

float EqGraph::xForHz(float hz) const noexcept
{
    // Uses the same logarithmic scale as graphHz. The limits are wider than the graph, so x can
    // fall outside it: 10 Hz lands a tenth of the width left of the edge.
    return (float)(getWidth() * std::log(juce::jlimit(10.0f, 30000.0f, hz) / 20.0f) / std::log(1000.0));
}

float EqGraph::yForGain(float g) const noexcept
{
    const float r = (float)rangeDb;
    // Leaves 11 pixels above +rangeDb and below -rangeDb, with 0 dB in the middle. At height 222
    // and range 12, +6 dB gives 11 + 100 * 0.5 = 61. The clamp lets a curve overshoot the range by
    // 17 per cent.
    return 11.0f + (getHeight() - 22.0f) / 2.0f * (1.0f - juce::jlimit(-1.17f * r, 1.17f * r, g) / r);
}

juce::Point<float> EqGraph::handlePosition(int band) const noexcept
{
    const auto& b = settings.bands[(size_t)band];
    // Types without a gain sit on the 0 dB line, whatever gain value they still store.
    return {xForHz(b.freqHz), yForGain(gainType(b.type) ? b.gainDb : 0.0f)};
}

int EqGraph::bandAt(juce::Point<float> p) const noexcept
{
    int best = -1;
    // The square of a 14-pixel reach, compared with squared distances. The comparison is strict,
    // so of two handles at equal distance the lower band wins; -1 means none is in reach.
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
        // Takes a plain value, snaps it to a legal one and converts it to the 0 to 1 form the host
        // expects. An unknown id is ignored.
        const auto& range = param->getNormalisableRange();
        param->setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(value)));
    }
}

void EqGraph::setBandParam(int band, const char* suffix, float value)
{
    // Bands count from 0 here but from 1 in parameter ids: band 0 with "Hz" is "b1Hz".
    setParam("b" + juce::String(band + 1) + suffix, value);
}

// A drag brackets both frequency and gain. Each begin needs its matching end, and gestureOpen
// tells the destructor whether one is still due.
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
    // The transform works in place, so the buffer still holds the last call's results and is
    // cleared before new samples go in.
    std::fill(fftBuffer.begin(), fftBuffer.end(), 0.0f);
    ring.copyLatest(fftBuffer.data(), fftPoints);
    for (int i = 0; i < fftPoints; ++i)
        fftBuffer[(size_t)i] *= window[(size_t)i];
    fft.performFrequencyOnlyForwardTransform(fftBuffer.data());
    for (int i = 0; i < numBins; ++i)
    {
        const float c = fftBuffer[(size_t)i] * 4.0f / (float)fftPoints;
        // Silence would give the logarithm of zero, so levels stop at -120 dB.
        const float level = c > 0.0f ? std::max(20.0f * std::log10(c), -120.0f) : -120.0f;
        float& stored = levels[(size_t)i];
        // Rises at once but falls by a quarter of the gap per update: from -20 towards -60 dB, the
        // next value is -30.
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
    // Includes the dynamics fields that sameDesign leaves out, because they change the dynamic
    // curves.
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
    const auto& pre = processor.getMixRack().getEq().preRing;
    // Only a difference from the last count matters, so cutting it to 32 bits and letting it wrap
    // does no harm.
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
    // The comparison needs the old settings, so it comes before they are replaced; computeCurves
    // then reads the new ones.
    const bool unchanged = curvesValid && s.sameDesign(settings) && sameBands(s);
    settings = s;
    if (!unchanged)
        computeCurves();
    // Runs on each refresh because dynamic gain moves without a settings change, and before the
    // signature, which hashes its result.
    computeLiveCurve();
    // A graph at rest (silence, no band moving) paints nothing new: no repaint for the tick.
    const auto shown = tickSignature();
    if (!unchanged || shown != shownSignature)
    {
        shownSignature = shown;
        ++tickRepaints;
        repaint();
    }
}

uint64_t EqGraph::tickSignature() const noexcept
{
    uint64_t h = 0xcbf29ce484222325ull;
    const auto mix = [&h](const float* v, size_t n)
    {
        // Hashes the float's bits. Multiplying after each xor makes the order of the values count,
        // not just the values themselves.
        for (size_t i = 0; i < n; ++i)
        {
            uint32_t bits;
            std::memcpy(&bits, v + i, sizeof bits);
            h = (h ^ bits) * 0x100000001b3ull;
        }
    };
    const auto mixInt = [&h](int64_t v) { h = (h ^ (uint64_t)v) * 0x100000001b3ull; };
    mix(postSpectrum.data(), postSpectrum.size());
    mixInt(ticksSincePre < 15 ? 1 : 0);
    // Once 15 refreshes have passed without new input, the pre spectrum drops out of the hash and
    // its stale levels cannot cause repaints.
    if (ticksSincePre < 15)
        mix(preSpectrum.data(), preSpectrum.size());
    mixInt(dynamicMoving ? 1 : 0);
    if (dynamicMoving)
        mix(liveCurve.data(), liveCurve.size());
    const auto& eq = processor.getMixRack().getEq();
    for (const auto& gain : eq.dynGainDb)
    {
        const float d = gain.load(std::memory_order_relaxed);
        mix(&d, 1);
    }
    mixInt(processor.getRawParameter("rackOn")->load() > 0.5f ? 1 : 0);
    mixInt(processor.getSoloBand());
    return h;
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
        // Sections run in series, so their magnitudes multiply. The floor of 1e-9 limits the curve
        // to -180 dB.
        for (int k = 0; k < list.count; ++k)
            mag *= std::abs(sectionResponse(list.sections[(size_t)k], w));
        out[(size_t)j] = (float)(20.0 * std::log10(std::max(mag, 1e-9)));
    }
}

void EqGraph::computeCurves()
{
    const double rate = std::max(processor.getCurrentSampleRate(), 22050.0);
    // With the model off, the curves are drawn as CLEAN, so bands can still be seen and edited.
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
        // ZERO LATENCY draws the response of the digital biquads; the other modes use the
        // sections' own response.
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
            // Close to half the sample rate the previous point is repeated, so j must run upwards.
            // At 22050 Hz this starts above 10804.5 Hz.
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
                    // std::norm is already squared, hence 10 * log10; the floor 1e-18 is the same
                    // -180 dB as 1e-9 in the other branch.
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
            // Adding decibels is the same as multiplying the bands' magnitudes.
            totalCurve[(size_t)j] += v;
        }
        // Shows where the band would be with its full range applied; a band without dynamics
        // repeats its static curve.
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
    // Starts from the static total, so computeCurves must have run first.
    liveCurve = totalCurve;
    const double rate = std::max(processor.getCurrentSampleRate(), 22050.0);
    const int model = settings.model == eqOff ? eqClean : settings.model;
    const auto& eq = processor.getMixRack().getEq();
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
        // Swaps the band's static share for its moved one: if a point goes from 3 dB to 1 dB, the
        // total drops by 2.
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
    // Takes the lowest band that is off; the loop stops as soon as one is found.
    for (int i = 0; i < numEqBands && band < 0; ++i)
        if (!settings.bands[(size_t)i].on)
            band = i;
    if (band < 0)
    {
        if (onMessage)
            onMessage("All 24 bands are in use: double-click one to remove it");
        return;
    }
    // The place clicked picks the type: 25 Hz gives a low cut, 16 kHz a high cut, anything between
    // 32 Hz and 15 kHz a bell.
    const int type = hz < 32.0f ? lowCut : (hz > 15000.0f ? highCut : bell);
    setBandParam(band, "Type", (float)type);
    setBandParam(band, "Hz", juce::jlimit(20.0f, 20000.0f, hz));
    // Cuts have no gain, and anything within 1 dB of the middle snaps to 0.
    setBandParam(band, "Gain",
                 cutType(type) || std::abs(gainDb) < 1.0f ? 0.0f : juce::jlimit(-24.0f, 24.0f, gainDb));
    setBandParam(band, "Q", 1.0f);
    setBandParam(band, "Slope", 1.0f);
    setBandParam(band, "St", 0.0f);
    setBandParam(band, "Dyn", 0.0f);
    // Switched on last, so the band does not start with values left from an earlier use.
    setBandParam(band, "On", 1.0f);
    if (settings.model == eqOff && onModelNeeded)
        onModelNeeded();
    if (processor.getRawParameter("rackOn")->load() < 0.5f)
        setParam("rackOn", 1.0f);
    // The edits went to the parameters, so the cached settings are stale until read again. The
    // next refresh may then see no change, and the repaint in selectBand is what shows the new
    // band.
    readSettings();
    computeCurves();
    selectBand(band);
}

} // namespace quorvane::mix

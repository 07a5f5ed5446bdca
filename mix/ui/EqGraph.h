#pragma once

#include "mix/dsp/RackSettings.h"
#include "mix/ui/SpectrumTrace.h"
#include "processor/QuorvaneProcessor.h"
#include "visuals/KeptShape.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quorvane::mix
{

// Band i's colour: a fixed table for the first eight, golden-ratio hues after that.
juce::Colour bandColour(int band);
// "440 Hz", "1.50 kHz", "12.0 kHz".
juce::String hzText(float hz);

// The equaliser's display and editor: POST and PRE spectra, every band's curve, the sum and the live
// dynamic curve, and one handle per band. It keeps no band state: edits go to the band parameters and
// the curves are redrawn from the settings read back on each refresh. Message thread only.
class EqGraph : public juce::Component
{
public:
    static constexpr int numPoints = 220;
    static constexpr int fftOrder = 12;
    static constexpr int fftPoints = 1 << fftOrder;
    static constexpr int numBins = fftPoints / 2;
    static_assert(fftPoints == SpectrumTrace::fftPoints);

    explicit EqGraph(QuorvaneProcessor& processor);
    ~EqGraph() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    // The panel's tick: spectra, curves when a band changed, the live curve, repaint.
    void refresh();
    void selectBand(int band);
    void addBand(float hz, float gainDb);

    // The band menu for band b as shown on a right-click; its result goes to bandMenuResult.
    juce::PopupMenu buildBandMenu(int band) const;
    static void bandMenuResult(int id, int band, juce::Component::SafePointer<EqGraph> graph);

    void computeCurves();
    void computeLiveCurve();
    float xForHz(float hz) const noexcept;
    float yForGain(float gainDb) const noexcept;
    int bandAt(juce::Point<float> p) const noexcept;
    juce::Point<float> handlePosition(int band) const noexcept;
    float spectrumLevelAt(const std::array<float, numBins>& levels, float x) const noexcept;
    int activeBandCount() const noexcept;
    void setParam(const juce::String& id, float value);
    void setBandParam(int band, const char* suffix, float value);
    juce::Rectangle<float> rangeButtonBounds() const noexcept;
    static float graphHz(int point) noexcept;

    std::function<void(int)> onBandSelected;
    std::function<void()> onModelNeeded;
    std::function<void(const juce::String&)> onMessage;
    int selectedBand = -1;

    std::array<float, numBins> postSpectrum;
    std::array<float, numBins> preSpectrum;
    int ticksSincePre = 1000;
    int rangeDb = 18;
    EqSettings settings{};
    bool curvesValid = false;
    bool dynamicMoving = false;
    std::array<std::array<float, numPoints>, numEqBands> bandCurves{};
    std::array<std::array<float, numPoints>, numEqBands> bandDynCurves{};
    std::array<float, numPoints> totalCurve{};
    std::array<float, numPoints> liveCurve{};
    int hoverBand = -1;
    int dragBand = -1;
    // How many ticks asked for a repaint.
    int tickRepaints = 0;

private:
    // The outline of a curve as it was stroked in the last paint: stroking a 220-point curve costs far more
    // than filling its outline, and the band curves and their sum only change with the settings.
    struct KeptStroke
    {
        juce::Path line, outline;
        float scale = 0.0f;
    };
    static const juce::Path& keptStroke(KeptStroke& kept, juce::Path line, float thickness, float scale);

    // What a paint reads that a tick changes: the spectra, the live curve, the dynamic gains, the rack switch
    // and the solo band.
    uint64_t tickSignature() const noexcept;
    void updateSpectrum(const AnalyserRing& ring, std::array<float, numBins>& levels, SpectrumTrace& trace);
    void dragGesture(int band, bool begin);
    void readSettings();
    bool sameBands(const EqSettings& s) const noexcept;
    void analogueCurve(const EqBand& band, int model, double rate, float gainDb,
                       std::array<float, numPoints>& out) const noexcept;
    juce::String infoText(const EqBand& band) const;
    void paintGrid(juce::Graphics& g, bool active);
    void paintSpectra(juce::Graphics& g, bool active);
    void paintCurves(juce::Graphics& g, bool active);
    void paintHandles(juce::Graphics& g);
    void paintInfoAndChrome(juce::Graphics& g, bool active);
    juce::Path curvePath(const std::array<float, numPoints>& curve) const;

    std::array<KeptStroke, numEqBands> bandStrokes;
    KeptStroke totalStroke;
    // The still shapes over the spectra keep their edge tables (the spectra and the live curve move).
    std::array<KeptShape, numEqBands> bandStrokeShapes, dynamicAreaShapes;
    KeptShape totalStrokeShape, selectedAreaShape;
    struct HandleShapes
    {
        KeptShape ring, solo, dot, selected;
    };
    std::array<HandleShapes, numEqBands> handleShapes;

    QuorvaneProcessor& processor;
    juce::dsp::FFT fft{fftOrder};
    std::array<float, fftPoints> window{};
    std::array<float, fftPoints * 2> fftBuffer{};
    uint32_t preCounterSeen = 0;
    SpectrumTrace postTrace, preTrace;
    juce::Point<float> dragStart;
    float dragStartHz = 1000.0f;
    float dragStartGain = 0.0f;
    bool gestureOpen = false;
    uint64_t shownSignature = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqGraph)
};

} // namespace quorvane::mix

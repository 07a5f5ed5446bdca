#pragma once

#include "FrameText.h"
#include "VideoStyles.h"
#include "viz/analysis/AudioAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace quorvane::viz
{

// The typefaces a renderer draws with. Null faces use the process-wide DotGothic16 and Chakra Petch
// fonts, which only the message thread may use; a renderer on another thread gets faces of its own.
struct FrameFonts
{
    juce::Typeface::Ptr dotGothic;
    juce::Typeface::Ptr chakraPetch;

    juce::Font main(float pointHeight, float extraKerning) const;
    juce::Font caption(float pointHeight, float extraKerning) const;
};

// One text of the overlay as laid out: a plain line (left, right or centred on x) or a shadowed path.
struct OverlayText
{
    juce::String text;
    bool captionFace = false; // Chakra Petch instead of DotGothic16
    float size = 0.0f;
    float extraKerning = 0.0f;
    float x = 0.0f, y = 0.0f;
    juce::Colour fill;
    bool shadowed = false;
    juce::Colour shadow;
    int shadowRadius = 0;
    juce::Justification justification = juce::Justification::left; // plain lines; shadowed: centred or left
};

struct OverlayLayout
{
    std::vector<OverlayText> texts;
    size_t textsBeforeFrame = 0; // the frame border is drawn after these, under the rest
};

// Draws one 1080 × 1920 frame of the video: a cached overlay (texts, border, footer) and, inside a rounded
// square, the visualisation of the chosen style at a time. Used by one thread only.
class FrameRenderer
{
public:
    explicit FrameRenderer(FrameFonts fonts = {}, juce::String makerWebsite = {});
    virtual ~FrameRenderer() = default;

    void setCaptions(const Captions& newCaptions);
    // The maker's web address in the footer; empty leaves it out.
    void setMakerWebsite(const juce::String& address);

    // Clears the painters' history; style, captions and the overlay stay.
    void resetState();

    // The frame for time t into g (origin at the frame's top-left), geometry × scale. A negative progress
    // draws no progress bar.
    void render(juce::Graphics& g, AudioAnalysis& analysis, double t, float scale, float progress);

    // The same frame at scale 1 straight into a 1080 × 1920 ARGB canvas, as the export draws every frame:
    // the shared layers are copied and darkened in place instead of composited.
    void renderInto(juce::Image& canvas, AudioAnalysis& analysis, double t, float progress);

    // The overlay's texts for the current style and captions at a beat length.
    OverlayLayout layoutOverlay(double beatSeconds) const;

    // Words joined into lines no wider than maxWidth; a single wider word keeps a line of its own.
    static juce::StringArray wrapCaption(const juce::String& text, const juce::Font& font, float maxWidth);

    const juce::Image& getOverlay() const noexcept { return overlay; }
    const FrameFonts& getFonts() const noexcept { return fonts; }

    int style = 0;
    Captions captions;
    bool overlayDirty = true;
    juce::Image overlay;
    float overlayScale = 0.0f;
    double overlayBeatSeconds = 0.0;

    // Painter state, cleared by resetState.
    double lastTime = -1e9;
    bool historyStarted = false;
    std::vector<float> barLevels;
    std::vector<float> barPeaks;
    float meterDb[3] = {-20.0f, -20.0f, 0.0f};
    std::vector<juce::PixelARGB> waterfallColours;
    double waterfallRefDb = 0.0;
    bool waterfallReady = false;
    std::map<int, std::vector<juce::uint8>> waterfallRows;
    ShadowCache tempoShadow; // the vitals' tempo number

protected:
    // Draws the visualisation of `style` (rows 0 to 6; anything else the last row's) inside area.
    virtual void paintStyle(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis,
                            double t);

    void paintVector(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintRadar(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintWaterfall(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintVitals(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintAnalyzer(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintPolar(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintScope(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);
    void paintVu(juce::Graphics& g, juce::Rectangle<float> area, AudioAnalysis& analysis, double t);

    // Thin accent lines every `spacing` units across the area, at an alpha fraction.
    void drawGrid(juce::Graphics& g, juce::Rectangle<float> area, float spacing, float alpha);

    // The waterfall's 48 band levels in dB at a time, and one row's bytes.
    void waterfallLevels(AudioAnalysis& analysis, double t, float* levels);
    const std::vector<juce::uint8>& waterfallRow(AudioAnalysis& analysis, int row);

private:
    void buildOverlay(const AudioAnalysis& analysis, float scale);
    // What every frame shares, drawn once: the overlay with the square's background gradient in it (base),
    // and the scan lines and vignette as one black layer over the square (shade).
    void buildFrameLayers(float scale);
    bool layersNeedRebuild(const AudioAnalysis& analysis, float scale);
    void paintSquare(juce::Graphics& g, AudioAnalysis& analysis, double t);
    void paintFlashAndProgress(juce::Graphics& g, double t, float scale, float progress);

    juce::Image base, shade;
    juce::Point<int> shadeOrigin;
    int layersStyle = -1;
    float layersScale = 0.0f;

    FrameFonts fonts;
    juce::String makerWebsite;
};

} // namespace quorvane::viz

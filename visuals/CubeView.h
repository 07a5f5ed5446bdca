#pragma once

#include "processor/QuorvaneProcessor.h"
#include "visuals/DevicePlacement.h"
#include "visuals/DripSet.h"
#include "visuals/PencilTextureTiles.h"
#include "visuals/StickerFace.h"
#include "visuals/Vec3.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace quorvane
{

struct CacheKey;

// Which faces a RETRO or SKETCH renderer draws, and the part of the view (view pixels) to be drawn: pieces
// wholly outside it are skipped. The default draws the whole picture.
struct CubePicturePart
{
    std::function<bool(const StickerFace&)> drawsFace;
    juce::Rectangle<float> area{-1.0e6f, -1.0e6f, 2.0e6f, 2.0e6f};
    // SKETCH: fills a face's pencil grain (g, area, opacity, angle) in place of drawPencilTexture.
    std::function<void(juce::Graphics&, const juce::Path&, float, float)> pencilFill;

    bool draws(const StickerFace& face) const { return !drawsFace || drawsFace(face); }
};

// The 3D cube: shows the view's own copy of the stickers in perspective, turns a drag across a sticker into a
// twist command, a drag across empty space into an orbit, and animates every twist the processor reports.
// Message thread only.
class CubeView : public juce::Component
{
public:
    explicit CubeView(QuorvaneProcessor& processor);
    ~CubeView() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    // Editor timer, every 16 ms: takes the processor's twist events and steps the running twist.
    void advanceAnimation();
    // Starts the twist at the front of the queue; chained when it follows a twist that has just ended.
    void startNextTwist(double startTime, bool chained);
    // After a preset load: replays the way from the previous position to the loaded one.
    void animateHistory(const std::vector<Twist>& previousHistory, const std::vector<Twist>& loadedHistory,
                        int snapshotMoveCount);
    // After a restored state: shows the snapshot's cube at once.
    void snapTo(const CubeSnapshot& snapshot);
    // THROWED drips and drops, elapsed seconds since the last step.
    void stepParticles(double elapsed);
    // Sets the drips swinging as a twist starts (a quick twist less so).
    void kickDrips(bool quick);

    // View math.
    struct Projection
    {
        float x = 0.0f, y = 0.0f;
        double z = 0.0; // view-space depth, larger is nearer
    };
    void buildFaces();
    double twistAngle() const;
    Vec3 toView(Vec3 p) const noexcept;
    Projection project(Vec3 p) const noexcept;

    // Renderers; each draws `faces` as buildFaces left them.
    void drawPlainCube(juce::Graphics& g, const CubePicturePart& part = {});
    void drawVectorCube(juce::Graphics& g);
    void drawRetroCube(juce::Graphics& g, const CubePicturePart& part = {});
    void drawSketchCube(juce::Graphics& g, const CubePicturePart& part = {});
    void drawSketchFace(juce::Graphics& g, const StickerFace& face, const CubePicturePart& part);
    void drawRetroClock(juce::Graphics& g);
    void drawRetroMarquee(juce::Graphics& g);
    void drawThrowedCube(juce::Graphics& g);
    // THROWED: draws the liquid's mask (red coverage, green thickness) and returns the bounds of what it
    // drew; shades the composite inside rect (device pixels) from the mask, with quicker exponentials and
    // powers when quick (a moving frame, within a level or so of the exact shading).
    juce::Rectangle<float> drawStrokes(juce::Graphics& g, const std::vector<juce::Point<float>>& rim, float s,
                                       const juce::Path& topPath, bool topVisible);
    void shadeImage(juce::Rectangle<int> rect, float x, bool quick = false);
    void drawThrowedComposite(juce::Graphics& g, float scale);
    // The RETRO time stamp for a moment (local calendar, the year always 1981).
    static juce::String retroClockText(juce::int64 millisecondsSince1970);

    const CubeState& getCube() const noexcept { return cube; }
    int getMoveCount() const noexcept { return moveCount; }
    const std::deque<TwistEvent>& getPendingTwists() const noexcept { return pendingTwists; }
    const Twist& getTwist() const noexcept { return twist; }
    double getTwistStart() const noexcept { return twistStart; }
    double getTwistDuration() const noexcept { return twistDuration; }
    bool isTwisting() const noexcept { return twisting; }
    bool isQuickTwist() const noexcept { return quickTwist; }
    double getPitch() const noexcept { return pitch; }
    double getYaw() const noexcept { return yaw; }
    const std::vector<StickerFace>& getFaces() const noexcept { return faces; }
    const DripSet& getDripSet() const noexcept { return dripSet; }
    const juce::Image& getCubeCache() const noexcept { return cubeCache; }
    // The RETRO or SKETCH picture of the running twist without its turning layer, and its key.
    const juce::Image& getTwistBase() const noexcept { return twistBase; }
    uint64_t getTwistBaseKey() const noexcept { return twistBaseKey; }
    uint64_t getCubeCacheKey() const noexcept { return cubeCacheKey; }
    // Whether the cached picture is a moving frame's, drawn the cheaper way that may differ a little from
    // the direct drawing.
    bool isCubeCacheApproximate() const noexcept { return cubeCacheApproximate; }
    const PencilTextureTiles& getPencilTiles() const noexcept { return pencilTiles; }
    const juce::Image& getThrowedImage() const noexcept { return throwedImage; }
    const juce::Image& getThrowedMask() const noexcept { return throwedMask; }
    uint64_t getThrowedCacheKey() const noexcept { return throwedCacheKey; }
    int getShadingPasses() const noexcept { return shadingPasses; }
    // Whether the THROWED composite is a moving frame's, shaded the quicker way.
    bool isThrowedApproximate() const noexcept { return throwedApproximate; }
    // Tests only: draw and shade moving THROWED frames exactly, as the drawing to compare the quicker frames
    // with.
    bool exactMovingFramesForTesting = false;

    // Tests only: drips to set up, and a fixed seed for the kicks and drops so that screenshots repeat.
    DripSet& dripSetForTesting() noexcept { return dripSet; }
    void seedDripRandomForTesting(juce::int64 seed) { dripSet.random.setSeed(seed); }
    // Tests only: faces to alter between buildFaces and a renderer, and view angles beyond the orbit's limit.
    std::vector<StickerFace>& facesForTesting() noexcept { return faces; }
    void setOrbitForTesting(double newPitch, double newYaw)
    {
        pitch = newPitch;
        yaw = newYaw;
    }

    // Seconds on the high-resolution clock; tests replace it.
    std::function<double()> clock;
    // Milliseconds since 1970 for the RETRO time stamp; empty reads the system's wall clock. Tests replace
    // it.
    std::function<juce::int64()> wallClock;

private:
    bool inTwistingLayer(const Sticker& s) const noexcept;
    void makeDrips();
    void paintBackdropGlow(juce::Graphics& g) const;
    void paintVectorGrid(juce::Graphics& g) const;
    void drawBackdrop(juce::Graphics& g, bool withGlow, bool withGrid);
    void drawThemedCube(juce::Graphics& g, int theme);
    void drawCachedPicture(juce::Graphics& g, int theme);
    void paintRetroBackdrop(juce::Graphics& g) const;
    void drawRetroOverlay(juce::Graphics& g);
    void updateRetroLayers(float scale);
    void drawCachedPictureInto(juce::Graphics& picture, int theme, const CubePicturePart& part);
    void drawTwistFrame(int theme, const DevicePlacement& placement, bool kept);
    void drawSketchMovingFrame(const DevicePlacement& placement, juce::RectangleList<int> bands);
    // A twist frame before the twist's end: its turning faces are between their places.
    bool isMovingFrame() const;
    // The part of the view (view pixels) that a face's drawing in a cached-picture look can reach.
    static juce::Rectangle<float> faceReach(const StickerFace& face, int theme);
    // THROWED, a moving frame: the plain cube into the composite (area: device pixels it may cover).
    void drawTurningPlainCube(float scale, juce::Rectangle<int> area);
    bool isTurning(const StickerFace& face) const noexcept;
    void mixStillFaces(CacheKey& key) const noexcept;
    // Key of the picture of the current faces at a pixel scale (size, scale, theme change, face geometry).
    uint64_t pictureKey(const DevicePlacement& placement) const;
    void snapWhenApartFromSnapshot(bool eventsArrived);

    QuorvaneProcessor& processor;
    CubeState cube;
    int moveCount = 0;
    std::deque<TwistEvent> pendingTwists;
    Twist twist{0, 1, 1};
    double twistStart = 0.0;
    double twistDuration = 0.3;
    bool twisting = false;
    bool quickTwist = false;
    double pitch = 26.0;
    double yaw = -36.0;
    std::vector<StickerFace> faces;

    // Painting caches, at device resolution; each redrawn when its key changes. The backdrop holds the glow
    // and, in VECTOR, the grid.
    juce::Image backdropImage;
    uint64_t backdropKey = 0;
    juce::RectangleList<int> scanlines;
    juce::Point<int> scanlineSize{-1, -1};
    juce::Image cubeCache; // RETRO and SKETCH
    uint64_t cubeCacheKey = 0;
    bool cubeCacheApproximate = false;
    PencilTextureTiles pencilTiles; // SKETCH moving frames
    juce::Image twistBase;          // RETRO and SKETCH while twisting: the picture without the turning layer
    uint64_t twistBaseKey = 0;
    // Device rows of the cached picture that the last twist frame redrew over the base it names.
    juce::RectangleList<int> twistRows;
    uint64_t twistRowsKey = 0;
    juce::Image retroOverlay; // RETRO scanlines and vignette, view pixels
    int retroOverlayStamp = 0;
    // RETRO backdrop and overlay at device resolution, for scales at which they can be blitted pixel for
    // pixel.
    juce::Image retroBackdrop, retroOverlayPicture;
    uint64_t retroLayersKey = 0;
    juce::Image restingImage; // plain and VECTOR while the cube rests
    uint64_t restingKey = 0, lastFrameKey = 0;

    DripSet dripSet;
    juce::Image throwedImage, throwedMask; // THROWED composite and liquid mask, device pixels
    std::vector<float> coverageBuffer, thicknessBuffer, blurBuffer, columnSums;
    std::vector<uint32_t> cubePixels;
    std::vector<float> shadingRow; // one row's covered pixels and their terms
    juce::Image throwedBase;       // THROWED: the cube without the turning layer, device pixels
    uint64_t throwedBaseKey = 0;
    uint64_t throwedCacheKey = 0;
    bool throwedApproximate = false;
    juce::Rectangle<int> throwedDrawn; // device pixels the last composite drew into its two images
    int shadingPasses = 0;
    double lastParticleStep = 0.0;
    float lastMouseX = 0.0f;

    // Drag state.
    int hitSticker = -1;
    bool twistSent = false;
    bool orbiting = false;
    juce::Point<float> downPosition;
    double pitchAtDown = 0.0, yawAtDown = 0.0;

    // Move count of a snapshot seen apart from the idle view on the last tick, -1 for none.
    int apartSnapshotMoveCount = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CubeView)
};

} // namespace quorvane

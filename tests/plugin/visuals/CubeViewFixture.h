#pragma once

#include "processor/cube/MoveCodes.h"
#include "support/ProcessorHarness.h"
#include "visuals/CubeView.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace quorvane::test
{

// The view's projection written out independently, so tests can aim at stickers and predict twists.
struct ReferenceView
{
    double pitch = 26.0, yaw = -36.0;
    int width = 500, height = 500;

    Vec3 toView(Vec3 p) const
    {
        const double t = yaw * juce::MathConstants<double>::pi / 180.0;
        const double f = pitch * juce::MathConstants<double>::pi / 180.0;
        const double x1 = p.x * std::cos(t) + p.z * std::sin(t), z1 = p.z * std::cos(t) - p.x * std::sin(t);
        return {x1, p.y * std::cos(f) - z1 * std::sin(f), p.y * std::sin(f) + z1 * std::cos(f)};
    }

    juce::Point<float> screen(Vec3 model) const
    {
        const Vec3 v = toView(model);
        const double s = std::min(width, height) * 0.17, f = 1.0 / (1.0 - v.z / 9.0);
        return {(float)(v.x * s * f + width / 2.0), (float)(height / 2.0 - v.y * s * f)};
    }

    // Where a sticker's centre is drawn on a resting cube.
    juce::Point<float> stickerCentre(const Sticker& s) const
    {
        return screen({1.03 * (s.x + 0.5 * s.nx), 1.03 * (s.y + 0.5 * s.ny), 1.03 * (s.z + 0.5 * s.nz)});
    }

    // Corner k (0 to 3) of a resting sticker's cell (half-size 0.5) or sticker (0.43) quad.
    juce::Point<float> corner(const Sticker& s, int k, double halfSize) const
    {
        const int axis = s.nx != 0 ? 0 : (s.ny != 0 ? 1 : 2), u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        Vec3 p{s.x + 0.5 * s.nx, s.y + 0.5 * s.ny, s.z + 0.5 * s.nz};
        p[u] += halfSize * offsets[k][0];
        p[v] += halfSize * offsets[k][1];
        return screen({1.03 * p.x, 1.03 * p.y, 1.03 * p.z});
    }

    // The twist a drag of (dx, dy) from this sticker asks for: the layer moves along the drag, about the
    // perpendicular axis whose on-screen turning direction follows it best.
    Twist expectedTwist(const Sticker& s, double dx, double dy) const
    {
        const int faceAxis = s.nx != 0 ? 0 : (s.ny != 0 ? 1 : 2);
        const Vec3 p{s.x + 0.5 * s.nx, s.y + 0.5 * s.ny, s.z + 0.5 * s.nz};
        int bestAxis = -1;
        double best = 0.0;
        for (int a = 0; a < 3; ++a)
        {
            if (a == faceAxis)
                continue;
            const Vec3 t = toView(a == 0   ? Vec3{0, -p.z, p.y}
                                  : a == 1 ? Vec3{p.z, 0, -p.x}
                                           : Vec3{-p.y, p.x, 0});
            const double score = (dx * t.x - dy * t.y) / std::max(std::hypot(t.x, t.y), 1e-6);
            if (bestAxis < 0 || std::abs(score) > std::abs(best))
            {
                bestAxis = a;
                best = score;
            }
        }
        const int layer = bestAxis == 0 ? s.x : bestAxis == 1 ? s.y : s.z;
        return {bestAxis, layer, best > 0.0 ? 1 : -1};
    }
};

inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                                   bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(), 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, dragged);
}

// Drives a CubeView on a prepared processor, with a clock the test sets.
struct CubeViewRig
{
    explicit CubeViewRig(int w = 500, int h = 500) : block(2, 512)
    {
        applyThemePalette(themeArcade);
        view = std::make_unique<CubeView>(*harness.processor);
        view->clock = [this] { return now; };
        view->setSize(w, h);
    }

    QuorvaneProcessor& processor() { return *harness.processor; }

    // One audio block: the processor executes waiting commands and queues their twist events.
    void render()
    {
        block.clear();
        harness.process(block);
    }

    void push(const ProcessorCommand& c) { processor().pushCommand(c); }
    void pushTwist(const Twist& t) { push({ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0}); }

    void tick(double at)
    {
        now = at;
        view->advanceAnimation();
    }

    // Paints the view (and so rebuilds its face list) into an image.
    juce::Image paint(float scale = 1.0f)
    {
        return view->createComponentSnapshot(view->getLocalBounds(), true, scale);
    }

    void press(juce::Point<float> at)
    {
        down = at;
        view->mouseDown(mouseEvent(*view, at, at, false));
    }
    void dragTo(juce::Point<float> at) { view->mouseDrag(mouseEvent(*view, at, down, true)); }
    void release(juce::Point<float> at) { view->mouseUp(mouseEvent(*view, at, down, true)); }

    std::vector<TwistEvent> takeEvents()
    {
        std::vector<TwistEvent> out;
        TwistEvent events[QuorvaneProcessor::maxTwistEventsPerPop];
        for (int n = processor().popTwistEvents(events); n > 0; n = processor().popTwistEvents(events))
            out.insert(out.end(), events, events + n);
        return out;
    }

    ProcessorHarness harness;
    juce::AudioBuffer<float> block;
    std::unique_ptr<CubeView> view;
    double now = 1000.0;
    juce::Point<float> down;
};

// Where tests leave their screenshots: $QV_ARTEFACT_DIR, or "artefacts" beside the test binary.
inline juce::File artefactFolder()
{
    const auto env = juce::SystemStats::getEnvironmentVariable("QV_ARTEFACT_DIR", {});
    auto folder =
        env.isNotEmpty()
            ? juce::File(env)
            : juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("artefacts");
    folder.createDirectory();
    return folder;
}

// Saved over the theme's window colour, as the editor shows the view.
inline bool saveArtefact(const juce::Image& image, const juce::String& name)
{
    juce::Image shown(juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics g(shown);
        g.fillAll(uiColour(0));
        g.drawImageAt(image, 0, 0);
    }
    const auto file = artefactFolder().getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(shown, out);
}

} // namespace quorvane::test

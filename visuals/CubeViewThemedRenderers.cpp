#include "CubeView.h"

namespace quorvane
{

// The RETRO, SKETCH and THROWED looks are drawn by their own renderers; until those land, these themes show
// the plain cube (with the backdrop glow inside the cached picture) and the drips stay at rest.

void CubeView::drawRetroCube(juce::Graphics& g)
{
    paintBackdropGlow(g);
    drawPlainCube(g);
}

void CubeView::drawSketchCube(juce::Graphics& g)
{
    paintBackdropGlow(g);
    drawPlainCube(g);
}

void CubeView::drawRetroClock(juce::Graphics&) {}

void CubeView::drawThrowedCube(juce::Graphics& g)
{
    drawPlainCube(g);
}

void CubeView::stepParticles(double) {}

} // namespace quorvane

#include "FrameRenderer.h"

// The eight style painters. Until they are drawn, a style shows its background square only.
namespace quorvane::viz
{

void FrameRenderer::paintVector(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintRadar(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintWaterfall(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintVitals(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintAnalyzer(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintPolar(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintScope(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}
void FrameRenderer::paintVu(juce::Graphics&, juce::Rectangle<float>, AudioAnalysis&, double) {}

} // namespace quorvane::viz

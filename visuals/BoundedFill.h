#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane
{

// Graphics::fillPath, strokePath and drawLine with the same pixels, their edge table built over the rows and
// columns the shape reaches instead of over the whole clip. JUCE's table spans every row of the clip, so a
// short pencil stroke on a tall picture allocates, clears, tidies, clips and walks hundreds of empty rows;
// the table of each row depends only on the shape's edges in that row, so leaving out rows and columns the
// shape never reaches changes no pixel. On any context but the software renderer it is the plain call.
void fillPathInItsBounds(juce::Graphics& g, const juce::Path& path);
void strokePathInItsBounds(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type);
void drawLineInItsBounds(juce::Graphics& g, juce::Line<float> line, float thickness);
// Graphics::reduceClipRegion(path) with the same clip, its edge table likewise built over the path's bounds:
// the clip is first cut to a rectangle a little larger than the path, in whole device pixels.
void reduceClipToPathInItsBounds(juce::Graphics& g, const juce::Path& path);
// Tests only: every call made the plain Graphics way, to compare the pictures.
void boundedFillsOffForTesting(bool off) noexcept;

} // namespace quorvane

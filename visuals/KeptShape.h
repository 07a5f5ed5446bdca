#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace quorvane
{

// A filled path whose edge table is kept from paint to paint. Building the edge table of a long curve's
// outline costs far more than filling it, and most of a panel's shapes stay put while its spectra and
// meters move. The table is built as Graphics::fillPath builds it (same path, device transform and clip
// bounds), so the pixels are those fillPath gives; it is built again when any of the three changes.
// Runs of whole pixels of a translucent colour on an ARGB image are blended four at a time with the integer
// steps of JUCE's own blend, which is where a large translucent area spends its time; so are the runs of a
// linear gradient and of a picture JUCE puts down untransformed. On any other context, or for a radial
// gradient or a resampled picture, it is plain fillPath. Message thread only, like the painting it serves.
class KeptShape
{
public:
    // Fills the path, in the Graphics' coordinates, with its current colour.
    void fill(juce::Graphics& g, const juce::Path& path);
    // Fills a path that changes from paint to paint the same way, keeping nothing, its table built over the
    // rows and columns the path reaches.
    static void fillOnce(juce::Graphics& g, const juce::Path& path);
    // fillOnce where its own runs can do it: a colour, a linear gradient, or a tiled picture JUCE puts down
    // untransformed, on the software renderer. Elsewhere it returns false, having drawn nothing.
    static bool fillRuns(juce::Graphics& g, const juce::Path& path);
    // Graphics::fillRoundedRectangle, drawRoundedRectangle and strokePath, filled by fillOnce.
    static void fillRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize);
    static void drawRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize,
                                     float thickness);
    static void strokeOnce(juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type);
    // Graphics::fillAll: over an ARGB image, every pixel of the clip set, or blended four at a time, row by
    // row.
    static void fillAll(juce::Graphics& g);
    // How many times the table was built (for tests).
    int builds() const noexcept { return buildCount; }
    // Tests only: every kept shape filled with plain fillPath, to compare the pictures.
    static void fillAfreshForTesting(bool afresh) noexcept;

private:
    juce::Path path;
    juce::AffineTransform transform;
    juce::Rectangle<int> clipBounds;
    std::optional<juce::EdgeTable> table;
    bool built = false, visible = false;
    int buildCount = 0;
};

} // namespace quorvane

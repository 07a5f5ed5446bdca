#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quorvane::viz
{

// One visual style of the video: `id` is what the "vid_style" setting stores, `displayName` goes into
// the video's file name, `label` into the headline, `palette` picks one of the six palettes.
struct StyleInfo
{
    const char* id;
    const char* displayName;
    const char* label;
    int palette;
};

// The eight styles; the row is the style number the renderer dispatches on. Built on first use.
const std::vector<StyleInfo>& styles();

// The row whose id equals the text exactly; 0 when none does.
int findStyle(const juce::String& id);

struct Palette
{
    juce::Colour background, accent, highlight, label, dim, shade, deep;
};

constexpr int numPalettes = 6;

// Palette `index`, clamped to the six there are.
const Palette& palette(int index);

// The palette of a style row (the row clamped to the table).
const Palette& paletteOfStyle(int styleRow);

// The user's texts for the overlay.
struct Captions
{
    juce::String handle = "yourname";
    juce::String title;
    juce::String caption;
};

constexpr int frameWidth = 1080;
constexpr int frameHeight = 1920;
constexpr int framesPerSecond = 30;

// The square the style painters draw in, in frame pixels.
inline const juce::Rectangle<float> visualArea{60.0f, 350.0f, 960.0f, 960.0f};

} // namespace quorvane::viz

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// The readable floor of a fitted line: narrowed to no less than this share of its width, and made no
// smaller than this share of its height.
inline constexpr float minFittedHorizontalScale = 0.7f;
inline constexpr float minFittedHeightScale = 0.8f;

// The font a one-line text is drawn in so it fits the width: unchanged when it fits; else narrowed first
// (down to 0.8 of its width), then made smaller (down to the height floor), then narrowed down to the
// width floor. At the floor the text may still be too wide.
juce::Font fittedFont(const juce::Font& font, const juce::String& text, float width);

// Draws one line in the context's font fitted to the area's width, vertically placed by the justification;
// a text still too wide at the floor ends in an ellipsis rather than being cut.
void drawFittedLine(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification);

// Gives the label the font fitted to its text and its text area's width, so its one line is never wrapped
// or cut whatever the look draws it with.
void setFittedFont(juce::Label& label, const juce::Font& font);

} // namespace quorvane

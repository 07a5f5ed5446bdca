#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorvane::voxui
{

// Painters and value texts shared by the vocal view, its knobs, pop-outs and note editor. Message
// thread; they read only the theme in force.
void drawSectionHeading(juce::Graphics& g, juce::Rectangle<int> area, int number, juce::Colour badge,
                        const char* title);
void drawButtonBox(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                   juce::Colour accent, bool on, bool available, float fontHeight);
void drawPanelBox(juce::Graphics& g, juce::Rectangle<float> box, float cornerSize);
// Graphics::fillRoundedRectangle and drawRoundedRectangle, their pixels through the quicker fill of
// KeptShape: the page is mostly large translucent boxes.
void fillRounded(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize);
void fillRounded(juce::Graphics& g, float x, float y, float w, float h, float cornerSize);
void strokeRounded(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness);
juce::Colour groupColour(int index);
juce::Colour knobGroupColour(int group);
bool isNoteInKey(int pitchClass, int key, int scale);

juce::String hzText(double hz);
juce::String percentText(double v);
juce::String numberText(double v);
juce::String textOrEmpty(const char* s);
// "+3.0 dB", "0.0 dB"; "+12 st", "-7 st".
juce::String decibelText(double v);
juce::String semitoneText(double v);
juce::String ratioText(double v);

extern const char* const noteNames[12];
extern const char* const noteValueNames[7];
extern const double noteValueBeats[7];
// The note value nearest to beats: 1/8 unless another is strictly nearer.
int nearestNoteValue(double beats);

// The plain height-11 font of the stage cards' lower panels.
juce::Font cardFont();
bool isVectorTheme();
// Fits one line of text into a rectangle, squeezing down to minScale before it is cut.
void drawFitted(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, juce::Justification j,
                float minScale);

} // namespace quorvane::voxui

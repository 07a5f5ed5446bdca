/*
 * Draws the boxes, badges and labels shared by the vocal page and turns setting values into short
 * texts. Colours are looked up in the current theme at each call, and the vector theme gets its
 * own card font, alpha values and panel drawing. Nothing is remembered between calls, so a theme
 * change shows at the next paint. The note tables are constants whose index is the note or note
 * value itself.
 */
#include "VocalViewDrawing.h"

#include "visuals/KeptShape.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>
#include <cstdio>

namespace quorvane::voxui
{

const char* const noteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const char* const noteValueNames[7] = {"1/16", "1/16.", "1/8", "1/8.", "1/4", "1/4.", "1/2"};
// Runs parallel to noteValueNames, with a quarter note as 1 beat, so both tables must change
// together. A dotted value is one and a half times its plain one: 1/8. is 0.75 against 0.5 for
// 1/8.
const double noteValueBeats[7] = {0.25, 0.375, 0.5, 0.75, 1.0, 1.5, 2.0};

bool isVectorTheme()
{
    return currentThemeIndex == themeVector;
}

int nearestNoteValue(double beats)
{
    // Starting at index 2 with a strict comparison settles ties: 0.4375 lies 0.0625 from both
    // 0.375 and 0.5 and stays 1/8, while 1.25 takes 1/4 over 1/4. because the shorter value is
    // reached first.
    int best = 2;
    double bestDistance = std::abs(beats - noteValueBeats[2]);
    for (int i = 0; i < 7; ++i)
        if (const double d = std::abs(beats - noteValueBeats[i]); d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    return best;
}

juce::Font cardFont()
{
    if (isVectorTheme())
        return dotGothicFont(11.88f, 0.0f);
    return juce::Font(11.0f);
}

void drawFitted(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, juce::Justification j,
                float minScale)
{
    g.drawFittedText(text, r, j, 1, minScale);
}

void drawSectionHeading(juce::Graphics& g, juce::Rectangle<int> area, int number, juce::Colour badge,
                        const char* title)
{
    const juce::Rectangle<float> circle((float)area.getX() + 14.0f,
                                        (float)(area.getY() + area.getHeight() / 2 - 15), 30.0f, 30.0f);
    g.setColour(badge);
    g.fillEllipse(circle);
    g.setColour(isVectorTheme() ? uiColour(uiWindow) : juce::Colour(0xff0b0b10));
    g.setFont(themeFont(16.0f, juce::Font::bold));
    g.drawText(juce::String(number), circle, juce::Justification::centred, false);
    g.setColour(uiColour(uiText));
    g.setFont(themeFont(19.0f, juce::Font::bold));
    g.drawText(textOrEmpty(title), juce::Rectangle<int>(area.getX() + 54, area.getY(), 110, area.getHeight()),
               juce::Justification::centredLeft, true);
}

void drawButtonBox(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text,
                   juce::Colour accent, bool on, bool available, float fontHeight)
{
    auto box = area.toFloat();
    // The outline is stroked centred on the box edge, so the inset makes room for its outer half.
    // The clamps keep a tiny area from giving a negative size.
    box =
        juce::Rectangle<float>(box.getX() + 0.75f, box.getY() + 0.75f, std::max(0.0f, box.getWidth() - 1.5f),
                               std::max(0.0f, box.getHeight() - 1.5f));
    juce::Colour outline;
    if (on)
    {
        // The uint8 cast picks the withAlpha overload that counts from 0 to 255; the float one
        // expects 0 to 1.
        g.setColour(accent.withAlpha(isVectorTheme() ? (juce::uint8)56 : (juce::uint8)41));
        outline = accent;
    }
    else
    {
        g.setColour(uiColour(uiWindow).withAlpha((juce::uint8)140));
        outline = uiColour(uiLine).brighter(0.25f);
    }
    fillRounded(g, box, 8.0f);
    g.setColour(outline);
    strokeRounded(g, box, 8.0f, on ? 1.6f : 1.2f);
    // Availability changes the text alone: a button that is on but unavailable keeps its accent
    // box under faint text.
    if (available)
        g.setColour(on ? accent : uiColour(uiDim));
    else
        g.setColour(uiColour(uiDim).withAlpha((juce::uint8)102));
    g.setFont(themeFont(fontHeight, juce::Font::bold));
    g.drawFittedText(text,
                     juce::Rectangle<int>(area.getX() + 4, area.getY(), std::max(area.getWidth() - 8, 0),
                                          std::max(area.getHeight(), 0)),
                     juce::Justification::centred, 1, 0.8f);
}

void fillRounded(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize)
{
    KeptShape::fillRoundedRectangle(g, r, cornerSize);
}

void fillRounded(juce::Graphics& g, float x, float y, float w, float h, float cornerSize)
{
    KeptShape::fillRoundedRectangle(g, {x, y, w, h}, cornerSize);
}

void strokeRounded(juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness)
{
    KeptShape::drawRoundedRectangle(g, r, cornerSize, thickness);
}

void drawPanelBox(juce::Graphics& g, juce::Rectangle<float> box, float cornerSize)
{
    if (isVectorTheme())
    {
        // The glow box stands in for both the fill and the outline below, hence the early return.
        drawGlowBox(g, box, cornerSize, false);
        return;
    }
    g.setColour(uiColour(uiPanel));
    fillRounded(g, box, cornerSize);
    g.setColour(uiColour(uiLine));
    strokeRounded(g, box, cornerSize, 1.5f);
}

juce::Colour groupColour(int index)
{
    // Colours repeat after eight groups, so group 8 looks like group 0.
    switch (index % 8)
    {
    case 0:
        return themeColour(0);
    case 1:
        return themeColour(3);
    case 2:
        return themeColour(2);
    case 3:
        return themeColour(1);
    case 4:
        return uiColour(uiText);
    case 5:
        return themeColour(12);
    case 6:
        return themeColour(20);
    default:
        return themeColour(19);
    }
}

juce::Colour knobGroupColour(int group)
{
    switch (group)
    {
    case 0:
        return themeColour(0);
    case 1:
        return themeColour(12);
    case 2:
        return themeColour(19);
    default:
        return themeColour(20);
    }
}

bool isNoteInKey(int pitchClass, int key, int scale)
{
    // A negative key means that no key is set, and then no note counts as out of key.
    if (key < 0)
        return true;
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* steps = scale == 0 ? major : minor;
    // For key 9 in minor the steps give 9, 11, 0, 2, 4, 5 and 7. The sum is wrapped to 0 to 11 but
    // pitchClass is not, so callers must pass it already reduced.
    for (int k = 0; k < 7; ++k)
        if (pitchClass == (key + steps[k]) % 12)
            return true;
    return false;
}

juce::String hzText(double hz)
{
    // 440 reads "440" and 2500 reads "2.5k".
    if (hz >= 1000.0)
    {
        if (hz < 10000.0)
            return juce::String(hz / 1000.0, 1) + "k";
        return juce::String(hz / 1000.0) + "k";
    }
    return juce::String(juce::roundToInt(hz));
}

juce::String percentText(double v)
{
    return juce::String(juce::roundToInt(100.0 * v)) + "%";
}

juce::String numberText(double v)
{
    char text[32];
    // Keeps four significant digits and drops trailing zeros, so 0.35 stays "0.35" and 70 stays
    // "70". The bar drags write their values into the settings string in this form.
    std::snprintf(text, sizeof(text), "%.4g", v);
    return juce::String(text);
}

juce::String textOrEmpty(const char* s)
{
    return s != nullptr ? juce::String(juce::CharPointer_UTF8(s)) : juce::String();
}

juce::String decibelText(double v)
{
    // The plus sign waits until 0.05 so that a value such as 0.04, shown as "0.0 dB", carries
    // none.
    return (v > 0.05 ? "+" : "") + juce::String(v, 1) + " dB";
}

juce::String semitoneText(double v)
{
    // The sign is chosen after rounding, so 0.4 reads "0 st" without a plus.
    const int st = juce::roundToInt(v);
    return (st > 0 ? "+" : "") + juce::String(st) + " st";
}

juce::String ratioText(double v)
{
    // 4.0 loses its ".0" and reads "4:1", while 2.5 reads "2.5:1".
    juce::String t = v < 9.95 ? juce::String(v, 1) : juce::String(v);
    if (t.endsWith(".0"))
        t = t.dropLastCharacters(2);
    return t + ":1";
}

} // namespace quorvane::voxui

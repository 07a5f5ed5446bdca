/*
 * Paints a help card from top to bottom and passes a click on to its owner. The paint code keeps
 * one running y: a small helper hands out the next strip of the card and moves y down by what it
 * gave, so the order of the drawing calls is the layout. The last strip depends on the twist the
 * owner has stored, and closing is left to the owner's callback.
 */
#include "MoveLegend.h"

#include "processor/cube/MoveNames.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

namespace
{
struct LegendRow
{
    const char* letter;
    const char* description;
};

constexpr LegendRow legendRows[9] = {{"R", "right side"},
                                     {"L", "left side"},
                                     {"U", "top (up)"},
                                     {"D", "bottom (down)"},
                                     {"F", "front"},
                                     {"B", "back"},
                                     {"M", "middle slice, between L and R"},
                                     {"E", "middle slice, between U and D"},
                                     {"S", "middle slice, between F and B"}};
} // namespace

void MoveLegend::mouseUp(const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so a card without an owner's callback ignores the
    // click.
    if (onClose)
        onClose();
}

void MoveLegend::paint(juce::Graphics& g)
{
    const auto w = (float)getWidth(), h = (float)getHeight();
    g.setColour(uiColour(1));
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 16.0f);
    g.setColour(themeColour(2));
    // The 2 pixel stroke is centred on its path, so an inset of 1.5 keeps its outer edge half a
    // pixel inside the card.
    g.drawRoundedRectangle(1.5f, 1.5f, w - 3.0f, h - 3.0f, 16.0f, 2.0f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText("TAP TO CLOSE", juce::Rectangle<float>(16.0f, 14.0f, w - 32.0f, 20.0f),
               juce::Justification::topRight, true);

    // The content column; each row takes at most the height left, so a short card loses its lower rows.
    const float x = 20.0f, width = w - 40.0f;
    float y = 14.0f;
    const auto take = [&](float nominal)
    {
        // The outer max matters when the card is under 14 pixels high: h - y is then negative from
        // the start, and the strip must not get a negative height.
        const float height = std::max(std::min(nominal, h - y), 0.0f);
        const juce::Rectangle<float> r(x, y, width, height);
        y += height;
        return r;
    };

    g.setColour(uiColour(3));
    g.setFont(themeFont(17.0f, juce::Font::bold));
    g.drawText("WHAT THE LETTERS MEAN", take(26.0f), juce::Justification::centredLeft, true);

    g.setColour(uiColour(4));
    g.setFont(themeFont(12.0f));
    g.drawFittedText(
        "Every twist has a name, the same one cubers use. The letter is the part of the cube that turns.",
        take(34.0f).toNearestInt(), juce::Justification::centredLeft, 2, 0.9f);
    take(6.0f); // the rows start at y 80

    for (const auto& row : legendRows)
    {
        const auto r = take(22.0f);
        g.setColour(themeColour(0));
        g.setFont(themeFont(16.0f, juce::Font::bold));
        g.drawText(row.letter, r.withWidth(34.0f), juce::Justification::centred, true);
        g.setColour(uiColour(3));
        g.setFont(themeFont(13.0f));
        g.drawText(row.description, r.withTrimmedLeft(34.0f), juce::Justification::centredLeft, true);
    }
    take(8.0f);

    g.setColour(themeColour(2));
    g.setFont(themeFont(13.0f, juce::Font::bold));
    // The prime sign is written as UTF-8 bytes, which juce::String must be told; a plain char
    // pointer is expected to hold ASCII.
    g.drawFittedText(
        juce::String(juce::CharPointer_UTF8("A \xe2\x80\xb2 after the letter (say \"prime\") = turn it the "
                                            "other way. R = right side clockwise, R\xe2\x80\xb2 = right "
                                            "side back.")),
        take(40.0f).toNearestInt(), juce::Justification::centredLeft, 2, 0.9f);

    // The rows end at 80 + 9 * 22 = 278, and the gap and the prime note bring y to 326. This part
    // adds 6 + 34, so the card needs 366 pixels to show all of it at full height.
    if (twist.isNotEmpty())
    {
        take(6.0f);
        g.setColour(uiColour(3));
        g.setFont(themeFont(14.0f, juce::Font::bold));
        g.drawFittedText("LAST TWIST: " + twist + "  =  " + moveDescription(twist),
                         take(34.0f).toNearestInt(), juce::Justification::centredLeft, 2, 0.85f);
    }
}

} // namespace quorvane

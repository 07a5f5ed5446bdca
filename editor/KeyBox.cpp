#include "KeyBox.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

KeyBox::KeyBox(QuorvaneProcessor& p) : processor(&p)
{
    for (auto* b : {&downButton, &upButton, &pickButton})
        addAndMakeVisible(*b);
    applyColours();
}

void KeyBox::applyColours()
{
    for (auto* b : {&downButton, &upButton, &pickButton})
    {
        b->setColour(juce::TextButton::buttonColourId, uiColour(1));
        b->setColour(juce::TextButton::textColourOffId, uiColour(3));
    }
    repaint();
}

void KeyBox::resized()
{
    const int h = getHeight();
    const int top = juce::roundToInt((float)h / 2.0f + 1.0f) + 1;
    const int bh = juce::roundToInt((float)h / 2.0f - 6.0f) - 2;
    downButton.setBounds(88, top, 28, bh);
    upButton.setBounds(160, top, 28, bh);
    pickButton.setBounds(194, top, getWidth() - 202, bh);
}

void KeyBox::paint(juce::Graphics& g)
{
    const auto frame = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(uiColour(1).withAlpha((juce::uint8)235));
    g.fillRoundedRectangle(frame, 8.0f);
    g.setColour(uiColour(2));
    g.drawRoundedRectangle(frame, 8.0f, 1.2f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText("KEY", 11, 5, 30, getHeight() / 2 - 4, juce::Justification::centredLeft);
    g.drawText("TRANSPOSE", 10, getHeight() / 2 + 1, 78, getHeight() / 2 - 6,
               juce::Justification::centredLeft);
}

void runKeyDetection(QuorvaneProcessor&) {}

} // namespace quorvane

#include "VocalView.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

VocalView::VocalView(QuorvaneProcessor& p) : processor(p)
{
    addAndMakeVisible(mixRackPill);
    mixRackPill.onClick = [this]
    {
        if (onMixRack)
            onMixRack();
    };
    juce::ignoreUnused(processor);
}

VocalView::~VocalView()
{
    stopTimer();
}

void VocalView::applyThemeColours()
{
    mixRackPill.setColour(juce::TextButton::buttonColourId, uiColour(1));
    mixRackPill.setColour(juce::TextButton::textColourOffId, uiColour(3));
    repaint();
}

void VocalView::resized()
{
    mixRackPill.setBounds(getWidth() - 130, 8, 120, 28);
}

void VocalView::paint(juce::Graphics& g)
{
    g.setColour(uiColour(1));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 18.0f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(14.0f, juce::Font::bold));
    g.drawText("VOCAL CHAIN", getLocalBounds().reduced(20), juce::Justification::topLeft);
}

} // namespace quorvane

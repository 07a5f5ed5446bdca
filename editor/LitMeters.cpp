#include "LitMeters.h"

#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

void LitMeters::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    g.setColour(uiColour(4));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    g.drawText(juce::CharPointer_UTF8("WHAT'S LIT  \xc2\xb7  DRAG ANY BAR"), 0, 0, getWidth(), 20,
               juce::Justification::topLeft);

    const int n = moreFx ? (int)numMoreFxEffects : (int)numCubeFxEffects;
    const FxSlot* slots = moreFx ? moreFxConfig.slots : cubeFxConfig.slots;
    const float barW = w / (float)n, top = juce::jmin(h, 60.0f), barH = juce::jmax(0.0f, h - top - 18.0f);
    for (int i = 0; i < n; ++i)
    {
        const juce::Rectangle<float> bar((float)i * barW + 4.0f, top, juce::jmax(barW - 8.0f, 0.0f), barH);
        g.setColour(uiColour(5));
        g.fillRoundedRectangle(bar, 8.0f);
        const float v = slots[i].on ? (float)slots[i].amount / 100.0f : 0.0f;
        g.setColour(themeColour(11 + i % 10));
        g.fillRoundedRectangle(bar.withTrimmedTop(barH * (1.0f - v)), 8.0f);
    }
}

} // namespace quorvane

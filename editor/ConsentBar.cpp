/*
 * Draws a banner with a question on the left and two buttons on the right. Either click passes its
 * answer to setConsent and then calls onDone, if one is set, so that the owner can remove the
 * banner. The layout uses fixed pixel widths, clamped at zero so that a tiny banner gives empty
 * rectangles instead of negative ones.
 */
#include "ConsentBar.h"

#include "services/UsageStatistics.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane::usage
{

ConsentBar::ConsentBar()
{
    addAndMakeVisible(sure);
    addAndMakeVisible(noThanks);
    // setConsent comes first: the owner may delete the bar once onDone is called, so nothing after
    // that call may use it.
    sure.onClick = [this]
    {
        setConsent(true);
        if (onDone)
            onDone();
    };
    noThanks.onClick = [this]
    {
        setConsent(false);
        if (onDone)
            onDone();
    };
}

void ConsentBar::resized()
{
    // Cut from the right, so NO THANKS is the last to shrink when space is short. At width 600 it
    // spans 480 to 590 and SURE 352 to 472.
    auto inner = juce::Rectangle<int>(10, 9, juce::jmax(0, getWidth() - 20), juce::jmax(0, getHeight() - 18));
    noThanks.setBounds(inner.removeFromRight(juce::jmin(inner.getWidth(), 110)));
    inner.removeFromRight(juce::jmin(inner.getWidth(), 8));
    sure.setBounds(inner.removeFromRight(juce::jmin(inner.getWidth(), 120)));
}

juce::Rectangle<int> ConsentBar::textArea() const
{
    // At width 600 the text ends at 14 + 322 = 336, 16 pixels before SURE.
    return {14, 6, juce::jmax(0, getWidth() - 278), juce::jmax(0, getHeight() - 12)};
}

void ConsentBar::paint(juce::Graphics& g)
{
    const auto body = juce::Rectangle<float>(1.0f, 1.0f, (float)juce::jmax(0, getWidth() - 2),
                                             (float)juce::jmax(0, getHeight() - 2));
    g.setColour(uiColour(1).withAlpha((juce::uint8)247));
    g.fillRoundedRectangle(body, 8.0f);
    g.setColour(themeColour(2));
    g.drawRoundedRectangle(body, 8.0f, 1.5f);

    const auto text = textArea();
    const int e = text.getHeight();
    g.setColour(uiColour(3));
    g.setFont(themeFont(13.0f, juce::Font::bold));
    g.drawFittedText("Help make QUORVANE better? Share anonymous usage stats.", text.withHeight(e / 2),
                     juce::Justification::bottomLeft, 1, 0.8f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.5f));
    g.drawFittedText("Which presets, FX and themes get used. No audio, files or email. Change it any time in "
                     "the theme menu.",
                     text.withTrimmedTop(e / 2), juce::Justification::topLeft, 1, 0.75f);
}

} // namespace quorvane::usage

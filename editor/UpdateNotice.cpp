/*
 * Shows a card announcing a newer version over a darkened window, and decides through isDue
 * whether that version should be announced now. Button and card positions are computed afresh from
 * the component's size, so painting and hit testing share the same rectangles. The timer drives
 * fade-in, pulse and button shine; after the fade it repaints only the pulsing areas. Both buttons
 * end in close, and LATER first stores the version and time that isDue reads back.
 */
#include "UpdateNotice.h"

#include "platform/DesktopOpener.h"
#include "services/ProductInfo.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/KeptShape.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{

const juce::Colour accent(0xffe3264fu);
const juce::Colour noteText(0xffececf1u);
const juce::Colour subText(0xff9a9ab0u);
const juce::Colour frame(0xff2c2c38u);

juce::Colour withAlphaFraction(juce::Colour c, float alpha)
{
    return c.withAlpha((juce::uint8)juce::jlimit(0, 255, juce::roundToInt(alpha * 255.0f)));
}

// Moves each channel towards 255 and keeps the alpha. With amount 0.35, a channel of 155 becomes
// 255 - 100 / 1.35, about 181.
juce::Colour brighten(juce::Colour c, float amount)
{
    const auto channel = [amount](juce::uint8 v)
    { return (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(255.0f - (255.0f - v) / (1.0f + amount))); };
    return juce::Colour(channel(c.getRed()), channel(c.getGreen()), channel(c.getBlue()), c.getAlpha());
}

// Missing or malformed text gives 0, a time so long ago that the snooze counts as over.
juce::int64 snoozedAt(const juce::String& text)
{
    const auto digits = text.trim();
    return digits.isNotEmpty() && digits.containsOnly("0123456789") ? digits.getLargeIntValue() : 0;
}

} // namespace

UpdateNotice::UpdateNotice(const news::Item& i) : item(i)
{
    startTimer(tickMs);
}

UpdateNotice::~UpdateNotice()
{
    stopTimer();
}

bool UpdateNotice::isDue(const news::Item& i)
{
    return isDue(i, juce::Time::currentTimeMillis() / 1000);
}

bool UpdateNotice::isDue(const news::Item& i, juce::int64 nowSeconds)
{
    if (news::versionNumber(i.latestVersion) <= news::versionNumber(productVersion))
        return false;

    const auto later = settings::get("update_later", juce::String()).toString();

    // A snooze holds only for the version it was stored with, so a newer release is announced at
    // once. An unset value has no version and also ends here.
    if (later.upToFirstOccurrenceOf("@", false, false) != i.latestVersion)
        return true;

    // In whole seconds this means that at least snoozeSeconds have passed.
    return nowSeconds - snoozedAt(later.fromFirstOccurrenceOf("@", false, false)) > snoozeSeconds - 1;
}

juce::Rectangle<float> UpdateNotice::cardBounds() const
{
    const auto W = (float)getWidth(), H = (float)getHeight();
    const float cw = juce::jmin(W - 40.0f, 620.0f);
    // Four notes ask for 300 + 4 * 27 = 408, limited to the window's height less 30. The 27 must
    // match the note rows in paintContent.
    const float ch = juce::jmin(H - 30.0f, 300.0f + 27.0f * (float)item.latestNotes.size());
    return {(W - cw) / 2.0f, (H - ch) / 2.0f, cw, ch};
}

juce::Rectangle<float> UpdateNotice::updateButtonBounds() const
{
    const auto card = cardBounds();
    // Spans from 108 to 54 above the card's bottom edge; the LATER button below it spans from 44
    // to 16, leaving a gap of 10.
    return {card.getCentreX() - 160.0f, card.getBottom() - 108.0f, 320.0f, 54.0f};
}

juce::Rectangle<float> UpdateNotice::laterButtonBounds() const
{
    const auto card = cardBounds();
    return {card.getCentreX() - 55.0f, card.getBottom() - 44.0f, 110.0f, 28.0f};
}

juce::RectangleList<int> UpdateNotice::opaqueInside(juce::Rectangle<float> card)
{
    // The card's fill is opaque 4 px in from the edges and past the 14-px corners.
    juce::RectangleList<int> inside(card.reduced(14.0f, 4.0f).toNearestIntEdges());
    inside.add(card.reduced(4.0f, 14.0f).toNearestIntEdges());
    return inside;
}

juce::RectangleList<int> UpdateNotice::pulseRegion() const
{
    // The glows reach their blur radius and a pixel of rounding beyond the shapes they follow.
    const auto card = cardBounds();
    juce::RectangleList<int> region(card.expanded(44.0f).getSmallestIntegerContainer());
    region.subtract(opaqueInside(card));
    // Added back after the subtraction because the button's glow pulses inside the opaque part of
    // the card. The negative trim extends the area 4 down, matching that glow's offset. The card's
    // shadow needs no extra room here, as it stops changing once the fade ends.
    region.add(updateButtonBounds().expanded(22.0f).withTrimmedBottom(-4.0f).getSmallestIntegerContainer());
    region.clipTo(getLocalBounds());
    return region;
}

void UpdateNotice::mouseMove(const juce::MouseEvent& e)
{
    const bool overUpdate = updateButtonBounds().contains(e.position);
    const bool overLater = laterButtonBounds().contains(e.position);

    // Repaints only when a hover state flips, not on every mouse move.
    if (overUpdate != hoverUpdate || overLater != hoverLater)
    {
        hoverUpdate = overUpdate;
        hoverLater = overLater;
        repaint();
    }

    setMouseCursor(overUpdate || overLater ? juce::MouseCursor::PointingHandCursor
                                           : juce::MouseCursor::NormalCursor);
}

void UpdateNotice::mouseUp(const juce::MouseEvent& e)
{
    const auto at = e.position;

    if (updateButtonBounds().contains(at))
    {
        usage::track("click", "UPDATE " + item.latestVersion);

        if (news::isTrustedUrl(item.latestUrl))
            platform::openWebLink(item.latestUrl);

        // Closes whether or not the link was opened. Nothing is written to update_later on this
        // path, so the click does not snooze the version.
        close();
        return;
    }

    // A click on the dark area around the card counts as LATER, while one elsewhere on the card
    // does nothing.
    if (laterButtonBounds().contains(at) || !cardBounds().contains(at))
    {
        usage::track("click", "UPDATE LATER");
        // isDue splits this text at the "@", so both places have to agree on the format.
        settings::set("update_later",
                      item.latestVersion + "@" + juce::String(juce::Time::currentTimeMillis() / 1000));
        close();
    }
}

void UpdateNotice::close()
{
    stopTimer();

    // Called last, because the owner may get rid of the notice in response.
    if (onClose)
        onClose();
}

void UpdateNotice::timerCallback()
{
    // One pulse takes 48 ticks; the wrap keeps phase between 0 and 1.
    phase = std::fmod(phase + 1.0 / 48.0, 1.0);
    ++ticks;

    // While fading, the dark area changes everywhere, so the whole component is repainted. From
    // then on only the glows, card outline and button move.
    if (ticks <= fadeTicks)
        repaint();
    else
        for (const auto& r : pulseRegion())
            repaint(r);
}

void UpdateNotice::paint(juce::Graphics& g)
{
    // The fade applies to the dark area, shadow and glows. The card and its text are drawn at full
    // strength from the first frame.
    const float fade = juce::jmin((float)ticks / (float)fadeTicks, 1.0f);
    const float pulse = std::sin(juce::MathConstants<float>::twoPi * (float)phase) * 0.5f + 0.5f;
    const auto card = cardBounds();

    // A window no wider than 40 or no higher than 30 leaves no room for a card, so it is only
    // darkened.
    if (card.isEmpty())
    {
        g.fillAll(withAlphaFraction(juce::Colours::black, 0.78f * fade));
        return;
    }

    {
        // The card's opaque inside replaces whatever lies under it: the scrim and the blurred shadow and
        // glow, a third of the frame's pixels, are not blended there only to be covered.
        juce::Graphics::ScopedSaveState saved(g);
        // The excluded parts must be fully covered by paintCard afterwards, or they would show the
        // window undarkened. The saved state restores the clip at the end of this block, before
        // the card is drawn.
        if (skipCoveredPixels)
            for (const auto& inside : opaqueInside(card))
                g.excludeClipRegion(inside);
        // The scrim spans the window: blended four pixels at a time.
        g.setColour(withAlphaFraction(juce::Colours::black, 0.78f * fade));
        KeptShape::fillAll(g);
        paintCardUnderlay(g, card, fade, pulse);
    }

    paintCard(g, card, pulse);
    paintContent(g, card);
    paintUpdateButton(g, fade, pulse);
    paintLaterButton(g);
}

void UpdateNotice::paintCardUnderlay(juce::Graphics& g, juce::Rectangle<float> card, float fade, float pulse)
{
    juce::Path shape;
    shape.addRoundedRectangle(card, 14.0f);
    cardShadow.draw(g, shape, withAlphaFraction(juce::Colours::black, 0.7f * fade), 40, {0, 12});
    // Drawn over the shadow without an offset, so it surrounds the card evenly; its strength
    // swings between 0.16 and 0.24 once the fade is complete.
    cardGlow.draw(g, shape, withAlphaFraction(accent, (0.16f + 0.08f * pulse) * fade), 40, {});
}

void UpdateNotice::paintCard(juce::Graphics& g, juce::Rectangle<float> card, float pulse)
{
    juce::Path shape;
    shape.addRoundedRectangle(card, 14.0f);

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff1c1c24u), card.getX(), card.getY(),
                                           juce::Colour(0xff0e0e13u), card.getX(), card.getBottom(), false));
    g.fillPath(shape);

    g.setColour(withAlphaFraction(juce::Colours::white, 0.07f));
    // The light line starts and ends 14 in, where the rounded corners meet the straight top edge.
    g.fillRect(juce::Rectangle<float>(card.getX() + 14.0f, card.getY() + 1.0f,
                                      juce::jmax(0.0f, card.getWidth() - 28.0f), 1.0f));

    // Inset by half a pixel so that a stroke of width 1 covers whole pixels instead of blurring
    // over two.
    const auto outline = juce::Rectangle<float>(card.getX() + 0.5f, card.getY() + 0.5f,
                                                card.getWidth() - 1.0f, card.getHeight() - 1.0f);
    g.setColour(frame);
    g.drawRoundedRectangle(outline, 14.0f, 1.0f);
    g.setColour(withAlphaFraction(accent, 0.55f + 0.2f * pulse));
    g.drawRoundedRectangle(outline, 14.0f, 1.2f);
}

void UpdateNotice::paintContent(juce::Graphics& g, juce::Rectangle<float> card)
{
    const float left = card.getX() + 34.0f;
    const float w = juce::jmax(card.getWidth() - 68.0f, 0.0f);
    auto column =
        juce::Rectangle<float>(left, card.getY() + 26.0f, w, juce::jmax(card.getHeight() - 52.0f, 0.0f));
    // Takes rows from the top and caps them at what is left, so on a short card the later rows
    // shrink to nothing instead of running past the column.
    const auto row = [&column](float height)
    { return column.removeFromTop(juce::jmin(height, column.getHeight())); };

    const auto strip = row(8.0f);

    for (int i = 0; i < 6; ++i)
    {
        g.setColour(themeColour(5 + i));
        // On a 620 wide card w is 552, so each of the six bars has 92 and draws 88, with 2 free on
        // both sides.
        g.fillRoundedRectangle(left + (float)i * w / 6.0f + 2.0f, strip.getY(), w / 6.0f - 4.0f,
                               strip.getHeight(), 3.0f);
    }

    row(18.0f);
    g.setColour(themeColour(2));
    g.setFont(themeFont(15.0f, juce::Font::bold));
    g.drawText("QUORVANE.  v" + item.latestVersion, row(20.0f), juce::Justification::centred, true);

    row(4.0f);
    g.setColour(juce::Colours::white);
    g.setFont(themeFont(34.0f, juce::Font::bold));
    const auto title = item.latestTitle.isNotEmpty() ? item.latestTitle : "QUORVANE. " + item.latestVersion;
    // Kept on one line; a long title is squeezed to as little as 70 percent of its width before it
    // is cut.
    g.drawFittedText(title, row(44.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);

    g.setColour(subText);
    g.setFont(themeFont(14.0f));
    g.drawText("You have v" + juce::String(productVersion) +
                   ". Takes 1 minute, keeps all your presets + beats.",
               row(22.0f), juce::Justification::centred, true);

    row(14.0f);
    g.setFont(themeFont(16.0f));

    // The rows above end 156 below the card's top, so at full height n notes end at 156 + 27n
    // while the button starts at 192 + 27n.
    for (int i = 0; i < item.latestNotes.size(); ++i)
    {
        auto line = row(27.0f);
        const auto slot = line.removeFromLeft(juce::jmin(22.0f, w));
        // Goes through the same six colours as the strip at the top and starts again after the
        // sixth note.
        g.setColour(themeColour(5 + i % 6));
        g.fillRoundedRectangle(juce::Rectangle<float>(9.0f, 9.0f).withCentre(slot.getCentre()), 2.0f);
        g.setColour(noteText);
        g.drawFittedText(item.latestNotes[i], line.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
    }
}

void UpdateNotice::paintUpdateButton(juce::Graphics& g, float fade, float pulse)
{
    const auto button = updateButtonBounds();
    const float x = button.getX(), y = button.getY();
    juce::Path shape;
    shape.addRoundedRectangle(button, 10.0f);

    buttonGlow.draw(g, shape, withAlphaFraction(accent, (0.35f + 0.25f * pulse) * fade), 18, {0, 4});

    const float lift = hoverUpdate ? 0.35f : 0.12f;
    g.setGradientFill(juce::ColourGradient(brighten(themeColour(2), lift), x, y,
                                           brighten(themeColour(0), lift), button.getRight(), y, false));
    g.fillPath(shape);

    {
        juce::Graphics::ScopedSaveState clipped(g);
        // Keeps the light line and the slanted band within the button's rounded corners.
        g.reduceClipRegion(shape);
        g.setColour(juce::Colours::white.withAlpha((juce::uint8)76));
        g.fillRect(juce::Rectangle<float>(x + 10.0f, y + 1.0f, 300.0f, 1.0f));

        // ticks / 30 wraps at 3.5, so a cycle is 105 ticks. s stays below 1 for the first 27 of
        // them, and the band is drawn only then.
        const float s = (float)std::fmod(ticks / 30.0, 3.5) / 0.9f;

        if (s < 1.0f)
        {
            // Carries the band from 40 left of the button to 40 past its right edge, so it leaves
            // the clip completely before it disappears.
            const float q = 400.0f * s + x - 40.0f;
            juce::Path band;
            band.startNewSubPath(q, y + 54.0f);
            band.lineTo(q + 20.0f, y + 54.0f);
            band.lineTo(q + 44.0f, y);
            band.lineTo(q + 24.0f, y);
            band.closeSubPath();
            g.setColour(juce::Colours::white.withAlpha((juce::uint8)82));
            g.fillPath(band);
        }
    }

    g.setColour(juce::Colours::white.withAlpha((juce::uint8)89));
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, 319.0f, 53.0f, 10.0f, 1.0f);

    const auto font = themeFont(19.0f, juce::Font::bold);
    const juce::String label = "GET THE UPDATE";
    const float v = font.getStringWidthFloat(label);
    // Centres icon and label as one block, with 25 reserved for the icon and its gap. A label 175
    // wide makes a block of 200 that starts at x + 60.
    const float l = x + 160.0f - (v + 25.0f) / 2.0f;

    g.setColour(juce::Colours::white.withAlpha((juce::uint8)242));

    // Draws a grid of three by three squares, 5 apart: i = 5 lands in column 2 of row 1.
    for (int i = 0; i < 9; ++i)
        g.fillRoundedRectangle(l + 0.6f + (float)(i % 3) * 5.0f, y + 19.5f + 0.6f + (float)(i / 3) * 5.0f,
                               3.8f, 3.8f, 1.0f);

    g.setFont(font);
    // The 4 spare pixels keep rounding in the measured width from clipping the last letter.
    const auto textArea = juce::Rectangle<float>(l + 25.0f, y, v + 4.0f, 54.0f);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)64));
    // A dark copy one pixel lower goes first, so the white label covers it and only a thin shadow
    // remains.
    g.drawText(label, textArea.translated(0.0f, 1.0f), juce::Justification::centredLeft, false);
    g.setColour(juce::Colours::white);
    g.drawText(label, textArea, juce::Justification::centredLeft, false);
}

void UpdateNotice::paintLaterButton(juce::Graphics& g)
{
    const auto button = laterButtonBounds();
    g.setColour(withAlphaFraction(juce::Colours::white, hoverLater ? 0.08f : 0.03f));
    g.fillRoundedRectangle(button, 8.0f);
    g.setColour(hoverLater ? juce::Colour(0xff4a4a5au) : frame);
    // One pixel smaller than the button and offset by half a pixel, which keeps the outline inside
    // the button and sharp.
    g.drawRoundedRectangle(button.getX() + 0.5f, button.getY() + 0.5f, 109.0f, 27.0f, 8.0f, 1.0f);
    g.setColour(hoverLater ? noteText : subText);
    g.setFont(themeFont(13.0f, juce::Font::bold));
    g.drawText("LATER", button, juce::Justification::centred, false);
}

} // namespace quorvane

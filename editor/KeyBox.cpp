/*
 * Shows the detected key and the transpose, and lets the user change the transpose by steps, by
 * picking a target key or by double-clicking the number. Each change goes through setTranspose to
 * the "transpose" parameter; nothing here writes shownTranspose, so the drawn number follows only
 * once it is set from outside. The menu carries each shift in its item id, which pickKeyMenuResult
 * turns back. Keys are numbers, 0 to 11 major and 12 to 23 minor, with the tonic as the remainder
 * by 12.
 */
#include "KeyBox.h"

#include "platform/ui/FontOptions.h"
#include "processor/dsp/KeyDetector.h"
#include "visuals/ThemeDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

namespace
{
// The number fills 118 to 158, between the buttons that resized ends at 116 and starts at 160.
// Move them together.
constexpr int numberX = 118;
constexpr int numberWidth = 40;

// A shift of the pitch class onto -5..+6.
int nearestShift(int semitones)
{
    // The % operator keeps the sign in C++, hence the second step: -8 gives -8, then 4. A shift of
    // 7 becomes -5, the shorter way.
    const int s = ((semitones % 12) + 12) % 12;
    return s > 6 ? s - 12 : s;
}

void addKeyItem(juce::PopupMenu& menu, int key, int shift, int transpose)
{
    juce::String text = keyName(key);
    if (shift == 0)
        text << "   (original)";
    else
        text << "   (" << (shift > 0 ? "+" : "") << shift << ")";
    // Compared by pitch class, so a transpose of -8 ticks the +4 item, which reaches the same key
    // an octave apart.
    const bool ticked = (((transpose - shift) % 12) + 12) % 12 == 0;
    // The base keeps the ids clear of 0, which JUCE reports for a dismissed menu and which a shift
    // of 0 would otherwise use.
    menu.addItem(shift + KeyBox::pickResultBase, text, true, ticked);
}

juce::String lowerInSketch(const juce::String& text)
{
    return currentThemeIndex == themeSketch ? text.toLowerCase() : text;
}
} // namespace

KeyBox::KeyBox(QuorvaneProcessor& p) : processor(&p)
{
    for (auto* b : {&downButton, &upButton, &pickButton})
        addAndMakeVisible(*b);
    // Holding the button repeats the click after 400 ms and then every 120 ms.
    downButton.setRepeatSpeed(400, 120, -1);
    upButton.setRepeatSpeed(400, 120, -1);
    downButton.setTooltip("Transpose down a semitone");
    upButton.setTooltip("Transpose up a semitone");
    pickButton.setTooltip(
        "Pick the key you want: QUORVANE works out the transpose for you (C MIN loop -> E MIN "
        "= +4)");
    setTooltip(
        "KEY: the key QUORVANE hears in the audio coming in. TRANSPOSE shifts the whole loop up or down; "
        "the arrow shows the new key. Double-click the number to reset.");
    // Starts from the parameter, not from shownTranspose, so quick clicks add up even before the
    // display has caught up.
    downButton.onClick = [this] { setTranspose(juce::jlimit(-12, 12, currentTranspose() - 1)); };
    upButton.onClick = [this] { setTranspose(juce::jlimit(-12, 12, currentTranspose() + 1)); };
    pickButton.onClick = [this] { showPickKeyMenu(); };
    applyColours();
}

// The buttons store the colours they are given, while paint looks its own up each time, so this
// has to run again after the palette changes.
void KeyBox::applyColours()
{
    for (auto* b : {&downButton, &upButton, &pickButton})
    {
        b->setColour(juce::TextButton::buttonColourId, uiColour(1));
        b->setColour(juce::TextButton::textColourOffId, uiColour(3));
    }
    repaint();
}

int KeyBox::currentTranspose() const
{
    const auto* raw = processor->getRawParameter("transpose");
    return raw != nullptr ? juce::roundToInt(raw->load()) : 0;
}

void KeyBox::setTranspose(int semitones)
{
    // The host-notifying call takes a value from 0 to 1, hence the conversion. If the parameter is
    // absent, nothing happens.
    if (auto* p = dynamic_cast<juce::RangedAudioParameter*>(
            processor->getParameterTree().getParameter("transpose")))
        p->setValueNotifyingHost(p->convertTo0to1((float)semitones));
}

// The first twelve items keep the loop's mode, the next twelve switch it. A negative key means
// none is detected yet and gives a single disabled line.
juce::PopupMenu KeyBox::buildPickKeyMenu(int detectedKey, int transpose)
{
    juce::PopupMenu menu;
    if (detectedKey < 0)
    {
        menu.addSectionHeader("Play your loop first");
        menu.addItem(-1, "QUORVANE needs a few seconds of audio to hear the key", false);
        return menu;
    }
    const bool minor = detectedKey >= 12;
    const int tonic = detectedKey % 12;
    menu.addSectionHeader("Loop is in " + keyName(detectedKey) + ". Change it to:");
    for (int i = 0; i < 12; ++i)
        addKeyItem(menu, (minor ? 12 : 0) + i, nearestShift(i - tonic), transpose);
    menu.addSeparator();
    menu.addSectionHeader(minor ? "Or a major key (same notes as its relative minor):"
                                : "Or a minor key (same notes as its relative major):");
    // The shift takes the loop's relative key to the item's key. A minor tonic t has its relative
    // major at t + 3, and i - (t + 3) equals i + 9 - t modulo 12: with tonic 9, major key 0 gets
    // shift 0. A major tonic has its relative minor at t + 9, which gives i + 3 - t.
    for (int i = 0; i < 12; ++i)
    {
        if (minor)
            addKeyItem(menu, i, nearestShift(i + 9 - tonic), transpose);
        else
            addKeyItem(menu, 12 + i, nearestShift(i + 3 - tonic), transpose);
    }
    return menu;
}

void KeyBox::pickKeyMenuResult(int result)
{
    // Accepts 95 to 106, the ids that nearestShift can produce; 0 from a dismissed menu falls
    // outside.
    if (result >= pickResultBase - 5 && result <= pickResultBase + 6)
        setTranspose(result - pickResultBase);
}

void KeyBox::showPickKeyMenu()
{
    auto menu = buildPickKeyMenu(processor->getDetectedKey(), currentTranspose());
    menu.setLookAndFeel(&getLookAndFeel());
    // The menu returns at once and answers later, when the box may be gone, so the callback holds
    // a SafePointer rather than a bare this.
    menu.showMenuAsync(juce::PopupMenu::Options()
                           .withTargetComponent(&pickButton)
                           .withParentComponent(getTopLevelComponent())
                           .withMinimumWidth(200),
                       [safe = juce::Component::SafePointer<KeyBox>(this)](int result)
                       {
                           if (safe != nullptr)
                               safe->pickKeyMenuResult(result);
                       });
}

void KeyBox::mouseUp(const juce::MouseEvent& e)
{
    // Only the upper half opens the menu. The number lies below it, so a double-click there resets
    // without opening the menu as well.
    if (e.position.y < (float)getHeight() / 2.0f && !e.mouseWasDraggedSinceMouseDown())
        showPickKeyMenu();
}

juce::Rectangle<float> KeyBox::transposeNumberArea() const
{
    const float h = (float)getHeight();
    return {(float)numberX, h / 2.0f + 1.0f, (float)numberWidth, h / 2.0f - 6.0f};
}

void KeyBox::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (transposeNumberArea().contains(e.position))
        setTranspose(0);
}

void KeyBox::resized()
{
    const int h = getHeight();
    // One pixel inside the lower row at each end: at height 60 the row spans 31 to 55 and the
    // buttons 32 to 54.
    const int top = juce::roundToInt((float)h / 2.0f + 1.0f) + 1;
    const int bh = juce::roundToInt((float)h / 2.0f - 6.0f) - 2;
    downButton.setBounds(88, top, 28, bh);
    upButton.setBounds(160, top, 28, bh);
    pickButton.setBounds(194, top, getWidth() - 202, bh);
}

void KeyBox::paint(juce::Graphics& g)
{
    const float w = (float)getWidth(), h = (float)getHeight();
    // Clamped so that a box smaller than its border gives an empty frame, not a negative one.
    const float d = std::max(w - 2.0f, 0.0f), e = std::max(h - 2.0f, 0.0f);
    const juce::Rectangle<float> frame(1.0f, 1.0f, d, e);

    switch (currentThemeIndex)
    {
    case themeSketch:
    {
        const juce::Point<float> corners[4] = {frame.getTopLeft(), frame.getTopRight(),
                                               frame.getBottomRight(), frame.getBottomLeft()};
        for (int edge = 0; edge < 4; ++edge)
            drawSketchLine(g, corners[edge], corners[(edge + 1) % 4], 1.2f, 0.8f, 5150 + 977 * edge, 2);
        break;
    }
    case themeRetro:
        g.setColour(juce::Colours::black);
        g.fillRoundedRectangle(frame.translated(3.0f, 3.0f), 8.0f);
        g.setColour(uiColour(1));
        g.fillRoundedRectangle(frame, 8.0f);
        g.setColour(juce::Colours::black);
        g.drawRoundedRectangle(frame, 8.0f, 2.0f);
        break;
    case themeSlate:
    case themeSession:
        drawDawBox(g, frame, true);
        break;
    default:
        g.setColour(uiColour(1).withAlpha((juce::uint8)235));
        g.fillRoundedRectangle(frame, 8.0f);
        g.setColour(uiColour(2));
        g.drawRoundedRectangle(frame, 8.0f, 1.2f);
        break;
    }

    // Upper row: the key, and where the transpose takes it.
    const float rowH = std::min(std::max(e - 8.0f, 0.0f), e / 2.0f);
    const float avail = std::max(d - 20.0f, 0.0f);
    const float labelW = std::min(avail, 30.0f);
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText(lowerInSketch("KEY"), juce::Rectangle<float>(11.0f, 5.0f, labelW, rowH),
               juce::Justification::centredLeft);

    const juce::Rectangle<float> keyArea(11.0f + labelW, 5.0f, avail - labelW, rowH);
    const auto keyFont = themeFont(15.0f, juce::Font::bold);
    g.setFont(keyFont);
    if (shownKey < 0)
    {
        g.setColour(uiColour(7));
        g.drawText("listening...", keyArea, juce::Justification::centredLeft);
    }
    else if (shownTranspose == 0)
    {
        g.setColour(uiColour(3));
        g.drawText(keyName(shownKey), keyArea, juce::Justification::centredLeft);
    }
    else
    {
        // Drawn in two parts because the colours differ: the old key and the arrow first, then the
        // new key, starting at the measured width of the first part. The trim is capped at the
        // area's width, so a narrow box leaves no room rather than a negative width.
        const auto from = keyName(shownKey) + juce::String(juce::CharPointer_UTF8("  \xe2\x86\x92  "));
        g.setColour(uiColour(3));
        g.drawText(from, keyArea, juce::Justification::centredLeft);
        const float fromWidth = stringWidth(keyFont, from);
        g.setColour(themeColour(2));
        g.drawText(keyName(transposeKey(shownKey, shownTranspose)),
                   keyArea.withTrimmedLeft(std::min(fromWidth, keyArea.getWidth())),
                   juce::Justification::centredLeft);
    }

    // Lower row: the transpose number.
    g.setColour(uiColour(4));
    g.setFont(themeFont(11.0f, juce::Font::bold));
    g.drawText(lowerInSketch("TRANSPOSE"),
               juce::Rectangle<float>(10.0f, h / 2.0f + 1.0f, 78.0f, h / 2.0f - 6.0f),
               juce::Justification::centredLeft);
    const int t = shownTranspose;
    g.setColour(t != 0 ? themeColour(2) : uiColour(3));
    g.setFont(keyFont);
    // Negative numbers bring their own sign; the plus has to be added.
    g.drawText(t > 0 ? "+" + juce::String(t) : juce::String(t),
               juce::Rectangle<float>((float)numberX, h / 2.0f + 1.0f, (float)numberWidth, h / 2.0f - 6.0f),
               juce::Justification::centred);
}

void runKeyDetection(QuorvaneProcessor& processor)
{
    // Two arguments select a different overload, so this does not call itself.
    runKeyDetection(processor.getKeyDetectorOnMessageThread(), processor.getKeyFeed());
}

} // namespace quorvane

/*
 * Turns mouse input on the vocal page into changes of settings, notes and view. A press is tested
 * against the page's rectangles in a fixed order and the first match takes it; what the pitch area
 * and the tune buttons do depends on whether the processor is in note edit mode. A press that
 * starts a drag stores its starting state, mouseDrag works from that state, and mouseUp clears it.
 * Settings are changed by editing the text of the vocal-chain string. Key detection runs from one
 * click to a finish that matches the collected pitch classes against major and minor profiles.
 */
#include "VocalView.h"

#include "VocalViewDrawing.h"
#include "vox/dsp/KeyHistogram.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

namespace
{
bool inside(juce::Rectangle<int> r, juce::Point<int> p)
{
    // The right and bottom edges are excluded, so two touching rectangles never both claim a point
    // and an empty one is never hit.
    return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
}

juce::Rectangle<int> barHitArea(juce::Rectangle<int> bar)
{
    // Widens a thin bar into an easier target: 100 by 4 becomes 112 by 24. dragBar still measures
    // against the bar itself, so a press in the side margins gives an end value.
    return {bar.getX() - 6, bar.getY() - 10, std::max(0, bar.getWidth() + 12),
            std::max(0, bar.getHeight() + 20)};
}

// Halves away from zero.
double roundAway(double v)
{
    // Mirrors negative values so that equal drags up and down move a note equally: 2.5 gives 3 and
    // -2.5 gives -3, where floor(v + 0.5) alone would give -2.
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// The best key for a pitch-class profile: major first, tonic 0 to 11, ties to the first.
void bestKey(const double (&x)[12], int& key, int& scale)
{
    double mean = 0.0;
    for (double v : x)
        mean += v / 12.0;
    // A correlation cannot fall below -1, so the first candidate replaces this start value.
    double best = -2.0;
    key = 0;
    scale = 1;
    for (int s = 0; s < 2; ++s)
    {
        const double* profile = s == 0 ? vox::majorKeyProfile : vox::minorKeyProfile;
        double pm = 0.0;
        for (int j = 0; j < 12; ++j)
            pm += profile[j] / 12.0;
        for (int k = 0; k < 12; ++k)
        {
            double xy = 0.0, xx = 0.0, yy = 0.0;
            for (int j = 0; j < 12; ++j)
            {
                // Rotates the profile so that its entry 0 falls on tonic k. With k = 9, pitch
                // class 0 reads entry 3, being three semitones above the tonic; the added 12 keeps
                // the index from going negative.
                const double a = x[j] - mean, b = profile[((j - k) % 12 + 12) % 12] - pm;
                xy += a * b;
                xx += a * a;
                yy += b * b;
            }
            // This is the correlation of the two profiles, so overall loudness or length of
            // singing does not matter. The small term avoids a division by zero when all bins are
            // equal.
            const double r = xy / std::sqrt(xx * yy + 1e-12);
            if (r > best)
            {
                best = r;
                key = k;
                scale = s;
            }
        }
    }
}
} // namespace

void VocalView::mouseDown(const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    for (int i = 0; i < (int)groupTiles.size(); ++i)
        if (inside(groupTiles[(size_t)i], p))
            return groupTileClicked(i);
    if (inside(listButton, p))
        return showListMenu();
    for (const auto& chip : keyChips)
        if (inside(chip, p))
            return keyRowClicked(p);
    if (inside(autoKeyButton, p) || inside(minorButton, p) || inside(majorButton, p))
        return keyRowClicked(p);
    if (inside(detectButton, p))
        return toggleKeyDetect();

    // The tune and edit buttons change meaning here: in edit mode they leave the mode and clear
    // the edits, otherwise they switch tuning and freeze the notes.
    if (processor.isVoxEditModeOnMessageThread())
    {
        if (inside(refreezeButton, p))
            return freezeNotes();
        if (inside(tuneButton, p))
        {
            processor.setVoxEditModeOnMessageThread(false);
            repaint();
            return;
        }
        if (inside(editButton, p))
            return clearEdits();
        if (inside(pitchArea, p))
        {
            dragStartPos = e.position;
            // A press on a note drags its pitch, and a press on empty space scrolls the time
            // window. The starting edit or window start is kept because mouseDrag computes from
            // the press, not from the previous event.
            dragNote = noteAt(e.position);
            if (dragNote >= 0)
            {
                noteDragMode = 1;
                dragStartEdit = processor.getVoxNotes()[(size_t)dragNote].edit;
            }
            else
            {
                noteDragMode = 2;
                dragStartViewStart = viewStart;
            }
            return;
        }
    }
    else
    {
        if (inside(editButton, p))
            return freezeNotes();
        if (inside(tuneButton, p))
            return setKey("tune", voxParams.tune ? "0" : "1");
        if (inside(barHitArea(speedSlider), p) || inside(barHitArea(humanizeSlider), p))
        {
            // The speed bar wins where the two enlarged areas overlap. Calling dragBar at once
            // lets a plain click set the value.
            dragSlider = inside(barHitArea(speedSlider), p) ? 0 : 1;
            dragBar(e.position.x);
            return;
        }
    }

    if (inside(mixRackButton, p))
    {
        if (onMixRack)
            onMixRack();
        return;
    }
    // The order matters, since the array index is passed to popout as the panel number.
    const juce::Rectangle<int> popButtons[3] = {eqButton, widthButton, layersButton};
    for (int i = 0; i < 3; ++i)
        if (inside(popButtons[i], p))
            return popout(i, popButtons[i]);
    if (inside(abDryButton, p))
    {
        if (auto* dry = processor.getParameterTree().getParameter("dry"))
            dry->setValueNotifyingHost(dry->getValue() > 0.5f ? 0.0f : 1.0f);
        repaint(abDryButton);
        return;
    }
    for (int l = 0; l < 4; ++l)
    {
        const auto& card = stageAreas[l];
        // The top 40 pixels of a card act as its on/off switch, and they are tested before the
        // type switch.
        if (inside(card.withHeight(40), p))
            return toggleStage(l);
        if (l >= 2 && inside(stageTypeAreas[l], p))
        {
            if (l == 2)
                delayShowsTape = !delayShowsTape;
            else
                reverbShowsRoom = !reverbShowsRoom;
            refreshKnobs();
            repaint();
            return;
        }
    }
}

void VocalView::dragBar(float x)
{
    const auto bar = dragSlider == 0 ? speedSlider : humanizeSlider;
    // The lower bound of 1 guards the division before the bar has been given a width.
    const double f = juce::jlimit(0.0, 1.0, (x - bar.getX()) / (double)std::max(1, bar.getWidth()));
    if (dragSlider == 0)
        setKey("speed", voxui::numberText(roundAway((1.0 - f) * 100.0)));
    else
        setKey("human", voxui::numberText(roundAway(f * 100.0) / 100.0));
}

void VocalView::mouseDrag(const juce::MouseEvent& e)
{
    if (noteDragMode == 1 && dragNote >= 0)
    {
        const auto layout = pitchLayout();
        // Screen y grows downwards, so the difference is positive for an upward drag, and one row
        // is one semitone. From an edit of 0, 30 pixels up over 20-pixel rows gives 1.5, which
        // snaps to 2; with Shift or Alt it is quartered to 0.375 and kept as 0.38.
        const double d = (dragStartPos.y - e.position.y) / layout.rowHeight;
        double v = e.mods.isShiftDown() || e.mods.isAltDown()
                       ? roundAway((d * 0.25 + dragStartEdit) * 100.0) / 100.0
                       : roundAway(dragStartEdit + d);
        v = juce::jlimit(-12.0, 12.0, v);
        setNoteEdit(dragNote, (float)v);
        return;
    }
    if (noteDragMode == 2)
    {
        const auto layout = pitchLayout();
        // The notes follow the pointer: 100 pixels to the right on an 800-pixel plot showing a
        // length of 8 moves the start 1 earlier, but never before 0.
        viewStart =
            std::max(0.0, dragStartViewStart - (e.position.x - dragStartPos.x) /
                                                   std::max(1.0f, layout.plotWidth) * layout.windowLength);
        lastScrollTime = now();
        repaint(pitchArea);
        return;
    }
    if (dragSlider >= 0)
        dragBar(e.position.x);
}

void VocalView::mouseUp(const juce::MouseEvent&)
{
    dragSlider = -1;
    noteDragMode = 0;
    dragNote = -1;
}

void VocalView::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!processor.isVoxEditModeOnMessageThread() || !inside(pitchArea, e.getPosition()))
        return;
    if (const int i = noteAt(e.position); i >= 0)
        setNoteEdit(i, 0.0f);
}

void VocalView::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!processor.isVoxEditModeOnMessageThread() || !inside(pitchArea, e.getPosition()))
    {
        // Outside the note editor the base class passes the wheel on to the parent component.
        juce::Component::mouseWheelMove(e, wheel);
        return;
    }
    const auto layout = pitchLayout();
    if (e.mods.isCtrlDown())
    {
        // Zooming keeps the time under the pointer in place. With start 4, length 8 and the
        // pointer at 6, a deltaY of 0.5 halves the length to 4 and the start becomes 5, so 6 is
        // still a quarter of the way across. viewLength must be updated last, because the new
        // start needs the old length.
        const double t =
            (e.position.x - layout.plotLeft) / std::max(1.0f, layout.plotWidth) * viewLength + viewStart;
        const double length = juce::jlimit(1.0, 64.0, std::pow(0.5, 2.0 * wheel.deltaY) * viewLength);
        viewStart = std::max(0.0, t - (t - viewStart) * length / viewLength);
        viewLength = length;
    }
    else if (e.mods.isShiftDown() || std::abs(wheel.deltaX) > std::abs(wheel.deltaY))
    {
        // Shift turns an ordinary vertical wheel into a time scroll; a delta of 1 moves half a
        // window.
        const double s = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
        viewStart = std::max(0.0, viewStart - s * viewLength * 0.5);
    }
    else
        noteCentre = juce::jlimit(24.0f, 96.0f, noteCentre + wheel.deltaY * 8.0f);
    lastScrollTime = now();
    repaint(pitchArea);
}

void VocalView::keyRowClicked(juce::Point<int> p)
{
    for (int j = 0; j < (int)keyChips.size(); ++j)
        if (inside(keyChips[(size_t)j], p))
            return setKey("key", juce::String(j));
    if (inside(autoKeyButton, p))
    {
        // With no key set on engine versions above 1, the button toggles auto key. In the other
        // cases it drops the chosen key and turns auto on, with both values applied as one change.
        if (processor.getEngineVersion() > 1 && voxParams.key < 0)
            return setKey("auto", voxParams.autoKey ? "0" : "1");
        auto text = vox::setVoxValue(voxString, "key", "-1");
        return applyVoxString(vox::setVoxValue(text, "auto", "1"));
    }
    auto text = vox::setVoxValue(voxString, "scale", inside(minorButton, p) ? "1" : "0");
    // A scale needs a tonic, so picking one while no key is set starts from key 0, which is C.
    if (voxParams.key < 0)
        text = vox::setVoxValue(text, "key", "0");
    applyVoxString(text);
}

void VocalView::toggleKeyDetect()
{
    if (keyDetectState == 1)
        return finishKeyDetect();
    auto& listener = processor.getVoxKeyListener();
    // The reset is requested before listening is turned on, so that a new run need not begin on
    // the counts of the last one.
    listener.resetRequest.exchange(true);
    listener.listening.exchange(true);
    keyDetectState = 1;
    keyDetectTime = now();
    keyDetectResult = {};
    repaint(detectButton);
}

void VocalView::finishKeyDetect()
{
    auto& listener = processor.getVoxKeyListener();
    listener.listening.exchange(false);
    double bins[12];
    double sum = 0.0;
    for (int j = 0; j < 12; ++j)
        sum += bins[j] = listener.bins[(size_t)j].load(std::memory_order_relaxed);
    keyDetectState = 2;
    keyDetectTime = now();
    // With too little collected, the settings string stays as it was and just the result text
    // changes.
    if (listener.total.load(std::memory_order_acquire) < 1.0f || sum <= 0.0)
    {
        keyDetectResult = "NO VOCAL";
        repaint();
        return;
    }
    int key = 0, scale = 1;
    bestKey(bins, key, scale);
    // Key and scale go into one text and are applied together, so no half-changed key is sent. Key
    // 9 with scale 1 shows as "A MIN".
    auto text = vox::setVoxValue(voxString, "key", juce::String(key));
    text = vox::setVoxValue(text, "scale", scale == 0 ? "0" : "1");
    keyDetectResult = juce::String(voxui::noteNames[key]) + (scale == 0 ? " MAJ" : " MIN");
    applyVoxString(text);
}

} // namespace quorvane

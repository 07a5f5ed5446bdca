/*
 * Maps notes to the pitch area and edits them. One layout function turns the view state into the
 * geometry that hit testing works with. Edits hand the processor a changed copy of the whole note
 * list and then repaint, while freezing captures notes, turns edit mode on and moves the view to
 * them.
 */
#include "VocalView.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

VocalView::PitchLayout VocalView::pitchLayout() const
{
    PitchLayout l;
    l.x = (float)pitchArea.getX();
    l.y = (float)pitchArea.getY();
    l.width = (float)pitchArea.getWidth();
    l.height = (float)pitchArea.getHeight();
    l.plotLeft = l.x + 46.0f;
    l.plotTop = l.y;
    l.plotWidth = std::max(0.0f, std::max(0.0f, l.width - 46.0f) - 4.0f);
    l.plotHeight = l.height;
    l.rowHeight = l.height / 13.0f;
    // Six rows lie above the centre and six below: a noteCentre of 60.3 gives topNote 66 and rows
    // 66 down to 54.
    l.topNote = juce::roundToInt(noteCentre) + 6;
    l.windowStart = viewStart;
    l.windowLength = viewLength;
    return l;
}

int VocalView::noteAt(juce::Point<float> p) const
{
    const auto l = pitchLayout();
    const auto& notes = processor.getVoxNotes();
    float best = 1.0e9f;
    int result = -1;
    for (int i = 0; i < (int)notes.size(); ++i)
    {
        const auto& n = notes[(size_t)i];
        // A note counts as at least 6 px wide, with 3 px of slack on both sides, so very short
        // notes can still be grabbed. Among overlapping notes the vertically nearest wins, and a
        // tie keeps the earlier one.
        const float x1 = l.xOf(n.start);
        if (p.x < x1 - 3.0f)
            continue;
        if (p.x > std::max(l.xOf(n.end), x1 + 6.0f) + 3.0f)
            continue;
        const float d = std::abs(p.y - l.yOf(n.note + n.edit));
        if (d < 0.75f * l.rowHeight && d < best)
        {
            best = d;
            result = i;
        }
    }
    return result;
}

void VocalView::setNoteEdit(int index, float edit)
{
    const auto& notes = processor.getVoxNotes();
    if (index < 0 || index >= (int)notes.size() || notes[(size_t)index].edit == edit)
        return;
    auto copy = notes;
    copy[(size_t)index].edit = edit;
    processor.setVoxNotes(copy);
    repaint();
}

bool VocalView::hasEdits() const
{
    const auto& notes = processor.getVoxNotes();
    return std::any_of(notes.begin(), notes.end(), [](const vox::VoxNote& n) { return n.edit != 0.0f; });
}

void VocalView::clearEdits()
{
    auto copy = processor.getVoxNotes();
    for (auto& n : copy)
        n.edit = 0.0f;
    processor.setVoxNotes(copy);
    repaint();
}

void VocalView::freezeNotes()
{
    processor.captureVoxNotes();
    processor.setVoxEditModeOnMessageThread(true);
    const auto& notes = processor.getVoxNotes();
    if (!notes.empty())
    {
        const double pos = processor.getHostPosition();
        const vox::VoxNote* anchor = &notes.front();
        for (const auto& n : notes)
            if (n.end <= pos + 0.01)
                anchor = &n;
        // Aims to put the anchor's end nine tenths across, then rounds the start down to a
        // multiple of 4: with viewLength 16, an end at 30.5 gives 16.1 and so 16.
        viewStart = std::max(0.0, 4.0 * std::floor(std::max(0.0, anchor->end - 0.9 * viewLength) / 4.0));
        std::vector<float> values;
        for (const auto& n : notes)
            if (n.end > viewStart && n.start < viewStart + viewLength)
                values.push_back(n.note + n.edit);
        if (values.empty())
            for (const auto& n : notes)
                values.push_back(n.note);
        // The median resists stray pitches. The fallback above keeps values non-empty, which this
        // indexing needs.
        std::nth_element(values.begin(), values.begin() + (long)(values.size() / 2), values.end());
        noteCentre = values[values.size() / 2];
    }
    lastScrollTime = now();
    repaint();
}

} // namespace quorvane

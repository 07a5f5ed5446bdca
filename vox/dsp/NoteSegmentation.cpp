/*
 * Walks the pitch points once and groups them into notes of a steady rounded target. A time gap, a
 * run of unvoiced points or a lasting change of target closes the open note through closeUpTo(),
 * which drops it when it is too short.
 */
#include "NoteSegmentation.h"

#include <cmath>

namespace quorvane::vox
{

std::vector<VoxNote> segmentNotes(const std::vector<PitchPoint>& points)
{
    constexpr int minPoints = 16;
    constexpr int changesToMove = 4;
    constexpr int unvoicedToEnd = 3;
    constexpr double gapQuarters = 0.1;

    std::vector<VoxNote> notes;
    bool inNote = false;
    size_t start = 0, changeStart = 0;
    int note = 0, changes = 0, unvoiced = 0;
    size_t lastVoiced = 0;

    const auto closeUpTo = [&](size_t e)
    {
        if (inNote && e >= start + minPoints)
        {
            const double first = points[start].time, last = points[e - 1].time;
            // The end lies one average point spacing after the last point: 16 points from 0 to
            // 0.15 end at 0.15 + 0.15 / 15 = 0.16.
            notes.push_back({first, last + (last - first) / (double)(e - start - 1), (float)note, 0.0f});
        }
        inNote = false;
        changes = 0;
        unvoiced = 0;
    };

    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i > 0 && points[i].time - points[i - 1].time > gapQuarters)
            closeUpTo(lastVoiced + 1);

        const auto& pt = points[i];
        if (pt.pitch > 0.0f && pt.target > 0.0f)
        {
            unvoiced = 0;
            const int m = (int)std::lround(pt.target);
            if (!inNote)
            {
                inNote = true;
                start = i;
                note = m;
                changes = 0;
            }
            else if (m == note)
                changes = 0;
            else
            {
                // Four voiced points in a row off the note make a move; one point back on it
                // cancels the count. The new note starts at the first of the four, so none is
                // lost.
                if (changes++ == 0)
                    changeStart = i;
                if (changes >= changesToMove)
                {
                    closeUpTo(changeStart);
                    inNote = true;
                    start = changeStart;
                    note = m;
                }
            }
            lastVoiced = i;
        }
        else if (inNote && ++unvoiced >= unvoicedToEnd)
            closeUpTo(lastVoiced + 1);
    }
    if (!points.empty())
        closeUpTo(lastVoiced + 1);
    return notes;
}

} // namespace quorvane::vox

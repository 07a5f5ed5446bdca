/*
 * Lays a new pitch take over the stored vocal notes and curve: the new segments first pick up
 * edits from the stored notes, then whatever the take covers is dropped and the take is put in its
 * place. The edits have to be copied before the merge, because the notes they come from may be
 * dropped.
 */
#include "VoxNoteMerge.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{

VoxTake mergeVoxTake(const std::vector<vox::VoxNote>& storedNotes,
                     const std::vector<vox::PitchPoint>& storedCurve,
                     const std::vector<vox::PitchPoint>& takePoints, std::vector<vox::VoxNote> takeSegments)
{
    VoxTake take;
    if (takePoints.empty())
    {
        take.notes = storedNotes;
        take.pitchCurve = storedCurve;
        return take;
    }

    const double a = takePoints.front().time;
    const double b = takePoints.back().time;

    for (auto& p : takeSegments)
    {
        const vox::VoxNote* best = nullptr;
        double bestOverlap = 0.0;
        for (const auto& q : storedNotes)
        {
            // The negated test also skips a pair whose pitch difference is NaN.
            if (!(std::abs(q.note - p.note) < 1.5f))
                continue;
            const double overlap = std::min(p.end, q.end) - std::max(p.start, q.start);
            // Starting from 0 with a strict comparison, notes that only touch pass on no edit.
            if (overlap > bestOverlap)
            {
                bestOverlap = overlap;
                best = &q;
            }
        }
        if (best != nullptr)
            p.edit = best->edit;
    }

    for (const auto& q : storedNotes)
        if (q.end < a || q.start > b)
            take.notes.push_back(q);
    take.notes.insert(take.notes.end(), takeSegments.begin(), takeSegments.end());

    for (const auto& point : storedCurve)
        if (point.time < a || point.time > b)
            take.pitchCurve.push_back(point);
    take.pitchCurve.insert(take.pitchCurve.end(), takePoints.begin(), takePoints.end());
    // Stored points after the span were added before the take's points, so the curve needs sorting
    // by time again.
    std::stable_sort(take.pitchCurve.begin(), take.pitchCurve.end(),
                     [](const auto& x, const auto& y) { return x.time < y.time; });
    return take;
}

} // namespace quorvane

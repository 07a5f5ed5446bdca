/*
 * Writes vocal notes as compact text and reads them back, dropping damaged items one by one so
 * that the rest of the list survives.
 */
#include "VoxNoteText.h"

#include <cmath>

namespace quorvane
{

namespace
{
juce::String fixed(double v, int decimals)
{
    // A value that would round to zero is set to zero first so that it prints without a minus
    // sign: -0.0004 at 3 decimals gives 0.4, below 0.5.
    if (std::abs(v) * std::pow(10.0, decimals) < 0.5)
        v = 0.0;
    return juce::String(v, decimals);
}

juce::StringArray splitAt(const juce::String& text, juce::juce_wchar separator)
{
    // Empty parts are kept, so a missing field doesn't shift the later ones: "1::60" gives three
    // parts.
    juce::StringArray parts;
    int start = 0;
    for (;;)
    {
        const int at = text.indexOfChar(start, separator);
        if (at < 0)
        {
            parts.add(text.substring(start));
            return parts;
        }
        parts.add(text.substring(start, at));
        start = at + 1;
    }
}
} // namespace

juce::String formatVoxNotes(const std::vector<vox::VoxNote>& notes)
{
    juce::StringArray items;
    for (const auto& n : notes)
        items.add(fixed(n.start, 4) + ":" + fixed(n.end, 4) + ":" + fixed(n.note, 2) + ":" +
                  fixed(n.edit, 3));
    return items.joinIntoString(",");
}

std::vector<vox::VoxNote> parseVoxNotes(const juce::String& text)
{
    std::vector<vox::VoxNote> notes;
    if (text.isEmpty())
        return notes;
    for (const auto& item : splitAt(text, ','))
    {
        const auto parts = splitAt(item, ':');
        // Parts after the fourth are ignored.
        if (parts.size() < 4)
            continue;
        // A NaN time would break sorting by start, and a damaged note has no place in the engine.
        const double start = parts[0].getDoubleValue();
        const double end = parts[1].getDoubleValue();
        const float note = (float)parts[2].getDoubleValue();
        const float edit = (float)parts[3].getDoubleValue();
        // Note and edit are tested after narrowing to float, so a number too large for a float,
        // such as 1e40, counts as infinite and drops the item.
        if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(note) || !std::isfinite(edit))
            continue;
        notes.push_back({start, end, note, edit});
    }
    return notes;
}

} // namespace quorvane

/*
 * Turns a flat preset list into headed sections of list indices, gives them pixel positions and
 * draws them as a grid of clickable names. rebuild() chooses the sections, then layOut() sets
 * their y and the component's height. cellBounds() derives cells from those values, and both
 * paint() and the mouse handlers go through it, so what is drawn and what is hit stay aligned.
 * Sections hold indices into *presets, so a change to that list calls for rebuild() before the
 * next paint or click.
 */
#include "PresetGrid.h"

#include "PresetGroups.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetRecommendations.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <unordered_set>

namespace quorvane
{

namespace
{

constexpr int allTab = 2;
constexpr int likedTab = 3;

juce::String likedTitle()
{
    return juce::String::fromUTF8("\xe2\x99\xa5 LIKED");
}

bool matchesSearch(const juce::String& text, const juce::String& search)
{
    return text.indexOfIgnoreCase(search) >= 0;
}

juce::String headingCase(const juce::String& text)
{
    return currentThemeIndex == themeSketch ? text.toLowerCase() : text;
}

} // namespace

PresetGrid::PresetGrid() = default;

int PresetGrid::totalCount() const
{
    return presets != nullptr ? (int)presets->size() : 0;
}

// No check here: the caller must have a list and an index from 0 to totalCount() - 1.
const PresetData& PresetGrid::presetAt(int index) const
{
    return (*presets)[(size_t)index];
}

int PresetGrid::firstNamed(const juce::String& name) const
{
    for (int i = 0; i < totalCount(); ++i)
        if (presetAt(i).name == name)
            return i;
    return -1;
}

// Reads the current width, so it agrees with layOut() once setBounds() has run. The floor of 1
// keeps paint() and cellBounds() from dividing by zero in a view narrower than one column.
int PresetGrid::columns() const
{
    return juce::jmax(1, getWidth() / columnWidth);
}

// True in exactly the cases where buildSections() leaves the order alone: BEST OF or a more-like
// list, without a search. The same test is written out there, so a new ranked list has to be added
// in both places.
bool PresetGrid::barMode() const
{
    return !((tab != 0 && moreLikeName.isEmpty()) || hasSearch());
}

// repaint() is needed because setBounds() causes none when the bounds come out unchanged, though
// the sections may differ.
void PresetGrid::rebuild(int width)
{
    buildSections();
    layOut(width);
    repaint();
}

void PresetGrid::relayout(int width)
{
    layOut(width);
    repaint();
}

void PresetGrid::buildSections()
{
    sections.clear();
    if (presets == nullptr)
        return;

    const auto liked = loadLikedNames();
    // The first three branches demand an empty search text, so a search on any tab falls through
    // to buildCategories(). A more-like name is tested before the tab and overrides it.
    if (!hasSearch() && moreLikeName.isNotEmpty())
        buildMoreLike();
    else if (!hasSearch() && tab == 0)
        buildBestOf(liked);
    else if (!hasSearch() && tab == likedTab)
    {
        if (auto indices = likedIndices(liked, false); !indices.empty())
            sections.push_back({likedTitle(), std::move(indices), 0, likedGroup, {}});
    }
    else
        buildCategories(liked);

    // Name order everywhere but in the ranked and hand-picked lists.
    if ((tab != 0 && moreLikeName.isEmpty()) || hasSearch())
        for (auto& section : sections)
            std::stable_sort(section.indices.begin(), section.indices.end(),
                             [this](int a, int b)
                             { return presetAt(a).name.compareNatural(presetAt(b).name) < 0; });
}

void PresetGrid::buildMoreLike()
{
    // A name that is gone from the list leaves no section at all. Otherwise the reference preset's
    // group gives the section its colour, whatever groups the similar presets belong to.
    const int reference = firstNamed(moreLikeName);
    if (reference < 0)
        return;
    sections.push_back({"MORE LIKE " + moreLikeName.toUpperCase(),
                        moreLikeList(*presets, moreLikeName),
                        0,
                        presetGroup(presetAt(reference)),
                        {}});
}

void PresetGrid::buildBestOf(const juce::StringArray& liked)
{
    // Its group, 1000, matches no table row, so the lookup below does not add table presets to it.
    if (auto forYou = forYouList(*presets, currentName, liked); !forYou.empty())
        sections.push_back({"FOR YOU", std::move(forYou), 0, forYouGroup, {}});

    for (const auto& row : bestOfTable)
    {
        const int index = firstNamed(row.name);
        if (index < 0)
            continue;
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& s) { return s.group == row.group; });
        if (section == sections.end())
            section = sections.insert(sections.end(), {groupTitle(row.group), {}, 0, row.group, {}});
        section->indices.push_back(index);
    }
}

// Walks the list, not the likes, so the result is in list order and a liked name the list lacks is
// dropped. While searching, the name alone is tested: a hit on the category or group title does
// not bring a preset in here.
std::vector<int> PresetGrid::likedIndices(const juce::StringArray& liked, bool searching) const
{
    std::unordered_set<juce::String> likedNames(liked.begin(), liked.end());
    std::unordered_set<juce::String> taken;
    std::vector<int> indices;
    for (int i = 0; i < totalCount(); ++i)
    {
        const auto& name = presetAt(i).name;
        if (likedNames.count(name) == 0 || (searching && !matchesSearch(name, searchText)))
            continue;
        if (taken.insert(name).second)
            indices.push_back(i);
    }
    return indices;
}

void PresetGrid::buildCategories(const juce::StringArray& liked)
{
    // Goes in before the categories, so it is on top and already counted in the positions that
    // byCategory stores.
    if (hasSearch())
        if (auto indices = likedIndices(liked, true); !indices.empty())
            sections.push_back({likedTitle(), std::move(indices), 0, likedGroup, {}});

    // The liked section is told by its group: a user folder may be called "MOST LIKED" too.
    std::unordered_map<juce::String, size_t> byCategory;
    std::unordered_map<int, bool> groupMatches;
    for (int i = 0; i < totalCount(); ++i)
    {
        const auto& preset = presetAt(i);
        const int group = presetGroup(preset);
        if (hasSearch())
        {
            auto titleMatch = groupMatches.find(group);
            if (titleMatch == groupMatches.end())
                titleMatch = groupMatches.emplace(group, matchesSearch(groupTitle(group), searchText)).first;
            // One hit in group title, name or category is enough: searching for "drums" keeps each
            // preset of group 4, whatever its name.
            if (!titleMatch->second && !matchesSearch(preset.name, searchText) &&
                !matchesSearch(preset.category, searchText))
                continue;
        }

        auto found = byCategory.find(preset.category);
        if (found == byCategory.end())
        {
            // The position is taken before push_back(), so it is the new section's index: with
            // LIKED at 0, the first category gets 1. The first preset to arrive sets the section's
            // group.
            found = byCategory.emplace(preset.category, sections.size()).first;
            sections.push_back({preset.category, {}, 0, group, {}});
        }
        sections[found->second].indices.push_back(i);
    }

    if (tab != 1 || hasSearch())
        return;

    // The stable sort keeps the categories of a group in order of first appearance. It moves
    // sections, so the positions in byCategory no longer hold from here on.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.group < b.group; });
    // Equal groups are now adjacent and the first section of each run gets the heading: groups 0,
    // 0, 4 label the first and third.
    for (size_t s = 0; s < sections.size(); ++s)
        if (s == 0 || sections[s].group != sections[s - 1].group)
            sections[s].groupLabel = groupTitle(sections[s].group);
}

// A section takes 48 px, which is headingHeight and a 14 px gap, plus its rows rounded up. Seven
// presets in three columns need (7 + 2) / 3 = 3 rows, so 48 + 57 = 105 px: a first section at 4
// puts the next at 109.
void PresetGrid::layOut(int width)
{
    const int c = juce::jmax(1, width / columnWidth);
    int y = 4;
    for (auto& section : sections)
    {
        if (section.groupLabel.isNotEmpty())
            y += 40;
        section.y = y;
        const int n = (int)section.indices.size();
        y += 48 + rowHeight * ((n + c - 1) / c);
    }
    setBounds(getX(), getY(), width, juce::jmax(10, y));
}

juce::Rectangle<int> PresetGrid::cellBounds(const Section& section, int position) const
{
    // With three columns, position 4 is column 1, row 1: x = 172 and y = section.y + 34 + 19.
    // Cells are 6 px narrower than a column, and that strip belongs to no cell.
    const int c = columns();
    return {(position % c) * columnWidth, section.y + headingHeight + (position / c) * rowHeight, cellWidth,
            rowHeight};
}

int PresetGrid::cellAt(int x, int y) const
{
    for (const auto& section : sections)
        for (int i = 0; i < (int)section.indices.size(); ++i)
            if (cellBounds(section, i).contains(x, y))
                return section.indices[(size_t)i];
    return -1;
}

int PresetGrid::shownCount() const
{
    int shown = 0;
    for (const auto& section : sections)
        if (section.group != forYouGroup && section.group != likedGroup)
            shown += (int)section.indices.size();
    return shown;
}

void PresetGrid::mouseMove(const juce::MouseEvent& e)
{
    const int h = cellAt(e.x, e.y);
    // Repaints on a change of cell, not on each move. This is a list index, so a preset shown in
    // two sections lights up in both.
    if (h != hoverIndex)
    {
        hoverIndex = h;
        repaint();
    }
}

void PresetGrid::mouseExit(const juce::MouseEvent&)
{
    hoverIndex = -1;
    repaint();
}

void PresetGrid::mouseUp(const juce::MouseEvent& e)
{
    const int i = cellAt(e.x, e.y);
    if (i < 0 || !onPick)
        return;
    // The callback can change the list, so the index is tested again before the name is read. The
    // sections are not rebuilt here.
    onPick(i);
    if (i < totalCount())
        currentName = presetAt(i).name;
    repaint();
}

void PresetGrid::paint(juce::Graphics& g)
{
    const bool sketch = currentThemeIndex == themeSketch;
    const int width = getWidth();

    if (sections.empty())
    {
        g.setColour(uiColour(4));
        g.setFont(themeFont(14.0f));
        const bool noLikes = tab == likedTab && !hasSearch();
        g.drawText(noLikes
                       ? juce::String::fromUTF8("Nothing liked yet: tap the \xe2\x99\xa5 next to the preset "
                                                "name to save one here")
                       : juce::String("No presets match"),
                   juce::Rectangle<int>(0, 0, width, 60), juce::Justification::centred, true);
        return;
    }

    const auto clip = g.getClipBounds();
    const bool bars = barMode();
    const int c = columns();
    const auto cellFont = themeFont(12.0f);

    for (const auto& section : sections)
    {
        const int y = section.y;
        const int rows = ((int)section.indices.size() + c - 1) / c;
        if (y > clip.getBottom() || y + headingHeight + rowHeight * rows < clip.getY() - 40)
            continue;

        const auto colour = sectionColour(section.group);
        if (section.groupLabel.isNotEmpty())
        {
            g.setColour(colour);
            g.fillRoundedRectangle(0.0f, (float)(y - 30), 6.0f, 24.0f, 2.0f);
            g.setColour(uiColour(3));
            g.setFont(themeFont(21.0f, juce::Font::bold));
            g.drawText(headingCase(section.groupLabel), juce::Rectangle<int>(16, y - 32, width - 24, 28),
                       juce::Justification::centredLeft, true);
        }

        int titleX = 0;
        float titleHeight = 15.0f;
        if (bars)
        {
            g.setColour(colour);
            g.fillRoundedRectangle(0.0f, (float)(y + 9), 6.0f, 18.0f, 2.0f);
            titleX = 16;
            titleHeight = 17.0f;
        }

        g.setColour(uiColour(3));
        g.setFont(themeFont(titleHeight, juce::Font::bold));
        g.drawText(headingCase(section.title), juce::Rectangle<int>(titleX, y + 6, width - titleX - 80, 22),
                   juce::Justification::centredLeft, true);

        g.setColour(uiColour(4));
        g.setFont(themeFont(12.0f, juce::Font::bold));
        g.drawText(juce::String((int)section.indices.size()), juce::Rectangle<int>(width - 80, y + 6, 72, 22),
                   juce::Justification::centredRight, true);

        // The cast picks the withAlpha() overload that takes 0 to 255, so 140 is about 55 %
        // opaque.
        g.setColour(bars ? colour.withAlpha((juce::uint8)140) : uiColour(2));
        g.fillRect(0, y + 28, width - 8, 1);

        g.setFont(cellFont);
        for (int i = 0; i < (int)section.indices.size(); ++i)
        {
            const auto cell = cellBounds(section, i);
            if (!cell.intersects(clip))
                continue;
            const int index = section.indices[(size_t)i];
            const auto& name = presetAt(index).name;
            juce::Colour text = uiColour(3).withAlpha((juce::uint8)209);
            // The current preset's look wins over hover. The test is by name, so entries sharing
            // that name are all marked.
            if (name == currentName)
            {
                g.setColour(themeColour(0).withAlpha(sketch ? 0.25f : 0.9f));
                g.fillRoundedRectangle(cell.toFloat(), 4.0f);
                text = sketch ? uiColour(3) : uiColour(8);
            }
            else if (index == hoverIndex)
            {
                g.setColour(uiColour(2).withAlpha((juce::uint8)204));
                g.fillRoundedRectangle(cell.toFloat(), 4.0f);
                text = uiColour(3);
            }
            g.setColour(text);
            g.drawText(name, juce::Rectangle<int>(cell.getX() + 6, cell.getY(), 154, rowHeight),
                       juce::Justification::centredLeft, true);
        }
    }
}

} // namespace quorvane

/*
 * Builds the popup menu for choosing a preset and carries out the choice. listMenu() refreshes the
 * preset list, then adds the liked presets, the folder submenu, the hand-picked list and the
 * categories gathered by group. showListMenu() opens the result without blocking, and
 * listMenuResult() receives the id of the chosen item. A preset's id is its list index plus 1, so
 * the list must keep its order between building the menu and handling the answer, or the id points
 * to another preset.
 */
#include "PresetBar.h"
#include "PresetGroups.h"
#include "PresetMenuIds.h"
#include "platform/DesktopOpener.h"
#include "presets/model/CategoryGroup.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/TasteLists.h"
#include "services/InstallationConfig.h"
#include "services/SettingsStore.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

// The list view of the preset library: one nested menu built afresh from the bar's list at every
// opening, and what its items do.
namespace quorvane
{

namespace
{

constexpr int vocalChainMode = 7;
// Checked where a new group starts, so a column can run past 40 and a group is not split. With 12
// presets found in each of the first four groups, the break comes at 48.
constexpr int maxBestOfColumnItems = 40;

struct Category
{
    juce::String name;
    std::vector<int> indices;
};

// count is the number of presets in the category submenus; a group that stays at 0 is left out of
// the menu.
struct GroupMenu
{
    juce::PopupMenu menu;
    int count = 0;
    bool ticked = false;
};

// The comparison is case-sensitive, so callers pass text already in upper case.
bool endsWithAny(const juce::String& text, std::initializer_list<const char*> endings)
{
    for (const auto* ending : endings)
        if (text.endsWith(ending))
            return true;
    return false;
}

// The heading of a vocal preset's category inside ALL VOCAL MAINS / ADLIBS: "VOX DRILL ADLIBS" reads DRILL.
juce::String vocalSectionLabel(const juce::String& category)
{
    auto label = category.toUpperCase().trim();
    if (label.startsWith("VOX "))
        label = label.substring(4);
    // Each ending starts with a space, so a category that is just ADLIBS keeps its name. One
    // ending at most is cut.
    for (const auto* ending : {" ADLIBS", " ADLIB", " ADS", " MAINS", " MAIN", " LEADS"})
        if (label.endsWith(ending))
            return label.dropLastCharacters((int)std::strlen(ending));
    return label;
}

juce::String menuGroupName(int group)
{
    return groupTitle(group);
}

} // namespace

PresetData PresetBar::initPreset()
{
    PresetData init;
    init.name = "INIT";
    init.intensity = 35.0f;
    init.mix = 100.0f;
    init.fxMode = 0;
    init.seqRun = false;
    init.seqRate = 1;
    init.seq = ". . . . . . . . . . . . . . . .";
    return init;
}

juce::PopupMenu PresetBar::listMenu()
{
    // Must come first: the count, the current index and the item ids below all refer to the
    // rebuilt list.
    rebuildList();
    const int n = (int)presets.size();
    const int current = currentIndex();
    const auto currentName = processor.getPresetName();
    const auto nameOf = [this](int i) -> const juce::String& { return presets[(size_t)i].name; };
    const auto byName = [&](int a, int b) { return nameOf(a).compareNatural(nameOf(b)) < 0; };
    // Adds 1 to the index because JUCE reports 0 for a menu closed without a choice. ticked is
    // raised and never cleared, so one flag passed through a whole submenu tells whether it holds
    // the current name.
    const auto addPreset = [&](juce::PopupMenu& menu, int index, bool& ticked)
    {
        const bool tick = nameOf(index) == currentName;
        ticked = ticked || tick;
        menu.addItem(index + 1, nameOf(index), true, tick);
    };

    juce::PopupMenu top;
    top.addItem(gridViewMenuId, "SEE ALL " + juce::String(n) + " PRESETS AT ONCE (GRID VIEW)");
    top.addItem(initMenuId, "INIT (SOLVED CUBE)");
    top.addSeparator();

    // LIKED: the first entry of each liked name, by name.
    {
        const auto liked = loadLikedNames();
        const std::unordered_set<juce::String> likedNames(liked.begin(), liked.end());
        std::unordered_set<juce::String> taken;
        std::vector<int> kept;
        for (int i = 0; i < n; ++i)
            if (likedNames.count(nameOf(i)) > 0 && taken.insert(nameOf(i)).second)
                kept.push_back(i);
        std::sort(kept.begin(), kept.end(), byName);

        if (kept.empty())
            top.addItem(noLikesHintId,
                        juce::String::fromUTF8("LIKED: tap the \xe2\x99\xa5 to save a preset here"), false,
                        false);
        else
        {
            juce::PopupMenu likedMenu;
            bool ticked = false;
            for (const int i : kept)
                addPreset(likedMenu, i, ticked);
            top.addSubMenu(juce::String::fromUTF8("\xe2\x99\xa5 LIKED  (") + juce::String((int)kept.size()) +
                               ")",
                           likedMenu, true, nullptr, ticked);
        }
    }

    top.addSubMenu("+ ADD \"" + currentName.toUpperCase() + "\" TO A FOLDER", folderMenuItems(),
                   currentName != "INIT");
    top.addSeparator();

    // Categories in order of first appearance.
    std::vector<Category> categories;
    std::unordered_map<juce::String, size_t> categoryPosition;
    for (int i = 0; i < n; ++i)
    {
        const auto& category = presets[(size_t)i].category;
        auto found = categoryPosition.find(category);
        if (found == categoryPosition.end())
        {
            // The position is read before push_back() and so is the index of the category added
            // next. The vocal lists are later sorted by these positions.
            found = categoryPosition.emplace(category, categories.size()).first;
            categories.push_back({category, {}});
        }
        categories[found->second].indices.push_back(i);
    }

    // Vocal-chain presets, split into mains and adlibs, by category then name.
    std::vector<int> mains, adlibs;
    for (int i = 0; i < n; ++i)
        if (presets[(size_t)i].fxMode == vocalChainMode)
        {
            // The space in " ADS" matters: without it a category ending in LEADS would count as
            // adlibs. Whatever has none of these endings goes to the mains.
            const auto category = presets[(size_t)i].category.toUpperCase().trim();
            (endsWithAny(category, {"ADLIBS", "ADLIB", " ADS"}) ? adlibs : mains).push_back(i);
        }
    const auto byCategoryThenName = [&](int a, int b)
    {
        // The loop above entered each preset's category, so operator[] finds it and adds nothing.
        const auto ca = categoryPosition[presets[(size_t)a].category];
        const auto cb = categoryPosition[presets[(size_t)b].category];
        if (ca != cb)
            return ca < cb;
        return byName(a, b);
    };
    std::stable_sort(mains.begin(), mains.end(), byCategoryThenName);
    std::stable_sort(adlibs.begin(), adlibs.end(), byCategoryThenName);

    // BEST OF, with a header per group and a new column after more than 40 items.
    {
        juce::PopupMenu bestOf;
        bool ticked = false;
        // No table row has this group, so the first preset found gets a header.
        int lastGroup = -1000;
        int sinceBreak = 0;
        bool anyGroup = false;
        for (const auto& row : bestOfTable)
        {
            int index = -1;
            for (int i = 0; i < n && index < 0; ++i)
                if (nameOf(i) == row.name)
                    index = i;
            // A name the list lacks is passed over before the header is written, so a group
            // without presets gets no header.
            if (index < 0)
                continue;
            if (row.group != lastGroup)
            {
                if (anyGroup && sinceBreak > maxBestOfColumnItems)
                {
                    bestOf.addColumnBreak();
                    sinceBreak = 0;
                }
                bestOf.addSectionHeader(menuGroupName(row.group));
                lastGroup = row.group;
                anyGroup = true;
            }
            addPreset(bestOf, index, ticked);
            ++sinceBreak;
        }
        top.addSubMenu(juce::String::fromUTF8("\xe2\x98\x85 BEST OF  (the ones producers load most)"), bestOf,
                       true, nullptr, ticked);
    }

    // Indexed by group number: 0 to 7 are the sound groups, 8 the packs, 9 the user's own. A
    // higher group number needs a larger array.
    std::array<GroupMenu, 10> groups;

    // The vocal lists head the VOCALS group; they do not count towards it.
    const auto addVocalList = [&](const std::vector<int>& list, const char* title)
    {
        juce::PopupMenu menu;
        bool ticked = false;
        juce::String previous;
        for (const int i : list)
        {
            const auto label = vocalSectionLabel(presets[(size_t)i].category);
            // The list is sorted by category, so a header goes in where the label changes;
            // neighbouring categories with the same label share one.
            if (label != previous)
                menu.addSectionHeader(label);
            previous = label;
            addPreset(menu, i, ticked);
        }
        // 6 is VOCALS. The tick stays on this submenu; the group takes its own from the categories
        // below.
        groups[6].menu.addSubMenu(title, menu, true, nullptr, ticked);
    };
    if (!mains.empty())
        addVocalList(mains, "ALL VOCAL MAINS");
    if (!adlibs.empty())
        addVocalList(adlibs, "ALL VOCAL ADLIBS");
    if (!mains.empty() || !adlibs.empty())
        groups[6].menu.addSeparator();

    for (auto& category : categories)
    {
        auto sorted = category.indices;
        std::sort(sorted.begin(), sorted.end(), byName);
        const int m = (int)sorted.size();
        // Up to 36 presets stay in one column; above that, k allows at most 30 in each. For 37, k
        // = 66 / 30 = 2 and perColumn = 38 / 2 = 19, giving columns of 19 and 18.
        const int k = m > 36 ? (m + 29) / 30 : 1;
        const int perColumn = juce::jmax(1, (m + k - 1) / k);

        juce::PopupMenu menu;
        bool unused = false;
        for (int i = 1; i <= m; ++i)
        {
            addPreset(menu, sorted[(size_t)(i - 1)], unused);
            // Testing i < m prevents a break after the last item.
            if (i % perColumn == 0 && i < m)
                menu.addColumnBreak();
        }

        // A category is created together with its first preset, so front() is valid. The pack of
        // the first preset by name decides for the whole category.
        int group = presets[(size_t)sorted.front()].pack >= 1 ? packsGroup : categoryGroup(category.name);
        if (group < 0)
            group = myPresetsGroup;

        // Goes by the current preset's category, not its name, so a preset of the same name
        // elsewhere does not tick its submenu. That is why the flag filled above is ignored.
        const bool ticked = current >= 0 && presets[(size_t)current].category == category.name;
        auto& target = groups[(size_t)group];
        target.menu.addSubMenu(category.name + "  " + juce::String(m), menu, true, nullptr, ticked);
        target.count += m;
        target.ticked = target.ticked || ticked;
    }

    for (int g = 0; g < (int)groups.size(); ++g)
        if (groups[(size_t)g].count >= 1)
            top.addSubMenu(menuGroupName(g) + "  (" + juce::String(groups[(size_t)g].count) + ")",
                           groups[(size_t)g].menu, true, nullptr, groups[(size_t)g].ticked);

    if (loadUserPresets().empty())
    {
        top.addSeparator();
        top.addItem(noUserPresetsHintId, "MY PRESETS: press SAVE to add your own", false, false);
    }

    top.addSeparator();
    top.addItem(packsMenuId, "PACKS: new preset packs made by QUORVANE, preview them on your sound");
    top.addItem(openFolderMenuId, "Open my presets folder");
    top.addItem(partnersMenuId, "Get paid to post QUORVANE.");
    return top;
}

void PresetBar::showListMenu()
{
    // The menu closes later, perhaps after the bar is deleted; the SafePointer is then null and
    // the answer is dropped.
    juce::Component::SafePointer<PresetBar> bar(this);
    listMenu().showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(&nameButton).withMaximumNumColumns(1),
        [bar](int result)
        {
            if (bar != nullptr)
                bar->listMenuResult(result);
        });
}

void PresetBar::listMenuResult(int result)
{
    // The fixed ids and the folder range are tested before the preset ids, so a preset id must not
    // fall among them. A result that fits no branch does nothing.
    if (result == initMenuId)
    {
        processor.applyPreset(initPreset());
        refresh();
    }
    else if (result == openFolderMenuId)
    {
        const auto folder = presetsFolder();
        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            platform::openFolder(folder);
    }
    else if (result == gridViewMenuId)
    {
        settings::set("preset_view", "grid");
        openBrowser();
    }
    else if (result == partnersMenuId)
    {
        // Only the installation's own address on the service's host; without one the item does nothing.
        if (const auto page = services::InstallationConfig::load().partnersPage(); page.isNotEmpty())
            platform::openWebLink(page);
    }
    else if (result == packsMenuId)
        openPackStore();
    else if (result == newFolderMenuId)
        newFolderDialog();
    else if (result >= firstFolderMenuId && result <= lastFolderMenuId)
        toggleFolder(result - firstFolderMenuId);
    else if (result >= 1 && result <= (int)presets.size())
        selectPreset(result - 1);
}

} // namespace quorvane

/*
 * Gathers the vocal presets, sorts them into named groups with a main and an ad-lib list each, and
 * lets the user pick one by tile or menu. Groups and menu ids hold indices into vocalPresets
 * rather than presets, so they are only valid for the order that rebuildPresetList last produced.
 * Tiles and menus both end in selectVocalPreset, which applies the preset and then reads the
 * view's state back from the processor. shownList, 0 for mains and 1 for ad-libs, decides which
 * list a tile click prefers.
 */
#include "VocalView.h"

#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/TasteLists.h"

#include <algorithm>

namespace quorvane
{

namespace
{
constexpr int vocalChainMode = 7;

// The group a category belongs to, and whether it names ad-libs.
juce::String groupNameOf(const juce::String& category, int& list)
{
    // List 0 is the answer for a category without an ad-lib suffix. "Vox Rock Adlibs" becomes
    // "ROCK" with list 1, and "ROCK LEADS" becomes "ROCK" with list 0, so both share a group.
    list = 0;
    auto name = category.toUpperCase().trim();
    if (name.startsWith("VOX "))
        name = name.substring(4).trim();
    // The leading space in each suffix makes it match whole words only, so "HEADS" is not cut at
    // "ADS".
    for (const char* suffix : {" ADLIBS", " ADLIB", " ADS"})
        if (name.endsWith(suffix))
        {
            name = name.dropLastCharacters((int)strlen(suffix)).trim();
            list = 1;
        }
    for (const char* suffix : {" MAINS", " MAIN", " LEADS"})
        if (name.endsWith(suffix))
            name = name.dropLastCharacters((int)strlen(suffix)).trim();
    // A blank category ends up here with no name left.
    return name.isEmpty() ? juce::String("VOCALS") : name;
}
} // namespace

void VocalView::rebuildPresetList()
{
    vocalPresets.clear();
    presetGroups.clear();
    // The category test applies to built-in presets only; user presets need just the matching
    // fxMode.
    for (const auto& p : getBuiltinPresets())
        if (p.fxMode == vocalChainMode && !p.category.endsWith("VOCAL CHAIN"))
            vocalPresets.push_back(p);
    for (auto& p : loadUserPresets())
        if (p.fxMode == vocalChainMode)
            vocalPresets.push_back(std::move(p));
    // Must run before the grouping below, which stores positions in this vector. Case is ignored,
    // and on equal names the stable sort keeps built-in presets ahead of user ones.
    std::stable_sort(vocalPresets.begin(), vocalPresets.end(),
                     [](const PresetData& a, const PresetData& b)
                     { return a.name.toUpperCase().compare(b.name.toUpperCase()) < 0; });

    for (int i = 0; i < (int)vocalPresets.size(); ++i)
    {
        int list = 0;
        const auto name = groupNameOf(vocalPresets[(size_t)i].category, list);
        auto group = std::find_if(presetGroups.begin(), presetGroups.end(),
                                  [&](const PresetGroup& g) { return g.name == name; });
        if (group == presetGroups.end())
        {
            presetGroups.push_back({name, {}});
            group = presetGroups.end() - 1;
        }
        group->lists[list].push_back(i);
    }
    std::stable_sort(presetGroups.begin(), presetGroups.end(),
                     [](const PresetGroup& a, const PresetGroup& b)
                     {
                         // "MY PRESETS" sorts after every other group, whatever its letters; the
                         // rest go by name.
                         const bool aMine = a.name == "MY PRESETS", bMine = b.name == "MY PRESETS";
                         if (aMine != bMine)
                             return bMine;
                         return a.name.compare(b.name) < 0;
                     });
    // Cut after the sort, so the first eight in that order remain. vocalPresets itself is not
    // shortened, which keeps the stored indices valid.
    if (presetGroups.size() > 8)
        presetGroups.resize(8);

    // Moves shownList to the list that holds the loaded preset. Without a match it keeps its
    // value; if the name occurs in both lists, the last match wins.
    currentPresetName = processor.getPresetName();
    for (const auto& group : presetGroups)
        for (int list = 0; list < 2; ++list)
            for (int i : group.lists[list])
                if (vocalPresets[(size_t)i].name == currentPresetName)
                    shownList = list;
    resized();
}

// Matches by name against the processor's current preset and returns the first group holding it,
// or -1 when no group does.
int VocalView::currentGroupIndex() const
{
    const auto name = processor.getPresetName();
    for (int g = 0; g < (int)presetGroups.size(); ++g)
        for (const auto& list : presetGroups[(size_t)g].lists)
            for (int i : list)
                if (vocalPresets[(size_t)i].name == name)
                    return g;
    return -1;
}

void VocalView::selectVocalPreset(int index)
{
    // Menus answer later, when the list may have been rebuilt shorter, so an index out of range is
    // ignored.
    if (index < 0 || index >= (int)vocalPresets.size())
        return;
    savedStages.clear();
    // A copy rather than a reference, so it stays valid even if vocalPresets changes during the
    // calls below.
    const auto preset = vocalPresets[(size_t)index];
    processor.applyPreset(preset);
    notePresetLoaded(preset);
    voxDirty = false;
    // Read back only after applyPreset, so that voxParams, and the knobs refreshed from it, match
    // what the processor now holds.
    voxString = processor.getVoxString();
    voxParams = vox::parseVoxParams(voxString);
    chooseDelayAndReverb();
    refreshKnobs();
    repaint();
}

// A click on the group of the loaded preset opens its menu and leaves shownList alone. A click on
// another group loads the first preset of the preferred list, or of the other list if that one is
// empty. The index must be a valid group.
void VocalView::groupTileClicked(int index)
{
    const auto& group = presetGroups[(size_t)index];
    int s = shownList;
    if (group.lists[s].empty())
        s = 1 - s;
    if (index == currentGroupIndex())
    {
        showGroupMenu(index);
        return;
    }
    shownList = s;
    if (!group.lists[s].empty())
        selectVocalPreset(group.lists[s].front());
}

juce::PopupMenu VocalView::groupMenu(int index) const
{
    juce::PopupMenu menu;
    const auto& group = presetGroups[(size_t)index];
    for (int list = 0; list < 2; ++list)
    {
        if (group.lists[list].empty())
            continue;
        menu.addSectionHeader(list == 0 ? "MAINS" : "ADLIBS");
        // Ids start at 1 because JUCE reports 0 for a menu closed without a choice; showGroupMenu
        // subtracts the 1 again.
        for (int i : group.lists[list])
            menu.addItem(i + 1, vocalPresets[(size_t)i].name, true,
                         vocalPresets[(size_t)i].name == processor.getPresetName());
    }
    return menu;
}

void VocalView::showGroupMenu(int index)
{
    auto menu = groupMenu(index);
    // The menu returns its result after this method has ended, so the view may be gone by then.
    juce::Component::SafePointer<VocalView> safe(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
                           localAreaToGlobal(groupTiles[(size_t)index])),
                       [safe](int id)
                       {
                           if (safe != nullptr && id > 0)
                               safe->selectVocalPreset(id - 1);
                       });
}

juce::PopupMenu VocalView::listMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(1, "MAIN", true, shownList == 0);
    menu.addItem(2, "ADLIB", true, shownList == 1);
    menu.addSeparator();
    for (int list = 0; list < 2; ++list)
    {
        juce::PopupMenu sub;
        bool any = false;
        for (const auto& group : presetGroups)
        {
            if (group.lists[list].empty())
                continue;
            sub.addSectionHeader(group.name);
            for (int i : group.lists[list])
            {
                // Preset ids start at 1000 to stay clear of ids 1 and 2 above: preset 4 becomes
                // 1004, and showListMenu takes the 1000 off again.
                sub.addItem(i + 1000, vocalPresets[(size_t)i].name, true,
                            vocalPresets[(size_t)i].name == processor.getPresetName());
                any = true;
            }
        }
        // A submenu without presets is still shown, but disabled.
        menu.addSubMenu(list == 0 ? "ALL MAINS" : "ALL ADLIBS", sub, any);
    }
    return menu;
}

void VocalView::showListMenu()
{
    auto menu = listMenu();
    juce::Component::SafePointer<VocalView> safe(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withTargetScreenArea(
                           localAreaToGlobal(listButton)),
                       [safe](int id)
                       {
                           if (safe == nullptr || id <= 0)
                               return;
                           if (id >= 1000)
                           {
                               safe->selectVocalPreset(id - 1000);
                               return;
                           }
                           if (id == 1 || id == 2)
                           {
                               safe->shownList = id - 1;
                               // Switching the list also loads the first preset of the same
                               // group's other list. If the loaded preset is in no group, or that
                               // list is empty, only shownList changes, and the repaint below
                               // shows it.
                               if (const int g = safe->currentGroupIndex(); g != -1)
                                   if (const auto& list = safe->presetGroups[(size_t)g].lists[id - 1];
                                       !list.empty())
                                       safe->selectVocalPreset(list.front());
                               safe->repaint();
                           }
                       });
}

} // namespace quorvane

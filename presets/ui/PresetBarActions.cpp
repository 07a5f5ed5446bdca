#include "PresetBar.h"
#include "PresetMenuIds.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFieldText.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetUserFolders.h"
#include "services/UsageStatistics.h"

// SAVE, LIKE and the user folders: the bar's dialogs, its heart menu and what they do.
namespace quorvane
{

namespace
{

// The solved cube with nothing applied: never liked or filed.
bool isInit(const juce::String& name)
{
    return name == "INIT";
}

// Gives the field the keyboard focus once its window can take it: the window system maps and focuses a new
// window a moment after it is shown, so the first tries may find it not yet focusable. Bounded: about a
// second, or until the field is gone.
void focusWhenShown(juce::Component::SafePointer<juce::TextEditor> field, int triesLeft = 50)
{
    if (field == nullptr || field->hasKeyboardFocus(false))
        return;
    if (field->isShowing())
        field->grabKeyboardFocus();
    if (!field->hasKeyboardFocus(false) && triesLeft > 0)
        juce::Timer::callAfterDelay(20, [field, triesLeft] { focusWhenShown(field, triesLeft - 1); });
}

// Shows the dialog as a window of its own, deleted when dismissed. The handler gets the text of its
// "name" editor only when the first button closed it and the bar still exists.
void showNameDialog(juce::AlertWindow* window, PresetBar& bar,
                    std::function<void(PresetBar&, const juce::String&)> accepted)
{
    juce::Component::SafePointer<PresetBar> safeBar(&bar);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow(window);
    window->enterModalState(true,
                            juce::ModalCallbackFunction::create(
                                [safeBar, safeWindow, accepted = std::move(accepted)](int result)
                                {
                                    if (result != 1 || safeBar == nullptr || safeWindow == nullptr)
                                        return;
                                    accepted(*safeBar, safeWindow->getTextEditorContents("name"));
                                }),
                            true);
    focusWhenShown(window->getTextEditor("name"));
}

} // namespace

void PresetBar::saveDialog()
{
    const auto name =
        isInit(processor.getPresetName()) ? juce::String("My Preset") : processor.getPresetName();

    auto* window = new juce::AlertWindow("SAVE PRESET", "Name this cube position + settings.",
                                         juce::MessageBoxIconType::NoIcon);
    window->addTextEditor("name", name, "NAME");
    window->addButton("SAVE", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("CANCEL", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    showNameDialog(window, *this,
                   [](PresetBar& bar, const juce::String& typed) { bar.saveUnderName(typed); });
}

void PresetBar::saveUnderName(const juce::String& typed)
{
    const auto name = typed.trim();
    if (name.isEmpty())
        return;

    if (!savePreset(processor.capturePreset(name)))
        return;

    processor.setPresetName(name);
    rebuildList();
    refresh();
}

void PresetBar::likeButtonClicked()
{
    if (isInit(processor.getPresetName()))
        return;

    if (!isLiked(processor.getPresetName()))
        setLiked(true);

    showLikeMenu(heartButton);
}

juce::PopupMenu PresetBar::likeMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader(juce::String::fromUTF8("\xe2\x99\xa5 SAVED TO LIKED"));
    menu.addItem(unlikeMenuId, "Unlike");
    menu.addSeparator();
    menu.addSectionHeader("ALSO PUT IT IN A FOLDER");

    // The folder items in place, not as a submenu.
    const auto folders = folderMenuItems();
    for (juce::PopupMenu::MenuItemIterator items(folders); items.next();)
        menu.addItem(items.getItem());

    return menu;
}

void PresetBar::showLikeMenu(juce::Component& target)
{
    juce::Component::SafePointer<PresetBar> bar(this);
    likeMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target),
                             [bar](int result)
                             {
                                 if (bar != nullptr)
                                     bar->likeMenuResult(result);
                             });
}

void PresetBar::likeMenuResult(int result)
{
    if (result == unlikeMenuId)
        setLiked(false);
    else if (result == newFolderMenuId)
        newFolderDialog();
    else if (result > newFolderMenuId)
        toggleFolder(result - firstFolderMenuId);
}

juce::PopupMenu PresetBar::folderMenuItems()
{
    juce::PopupMenu menu;
    const auto folders = listUserFolders();
    const auto ticked = foldersHolding(processor.getPresetName(), folders);

    for (int i = 0; i < juce::jmin(folders.size(), maxFolderMenuItems); ++i)
        menu.addItem(firstFolderMenuId + i, folders[i], true, ticked[(size_t)i]);

    if (!folders.isEmpty())
        menu.addSeparator();

    menu.addItem(newFolderMenuId, "+ NEW FOLDER...");
    return menu;
}

bool PresetBar::setLiked(bool shouldBeLiked)
{
    const auto name = processor.getPresetName();

    // A name with a line break cannot be stored as one line: it is not liked at all.
    if (isInit(name) || hasLineBreak(name))
        return false;

    if (shouldBeLiked != isLiked(name))
        toggleLiked(name);

    usage::track("click", shouldBeLiked ? "LIKE" : "UNLIKE");
    heartButton.liked = shouldBeLiked;
    heartButton.repaint();
    return true;
}

void PresetBar::newFolderDialog()
{
    const auto message =
        "Name your folder (808s, dark loops, client mixes...). \"" + processor.getPresetName().toUpperCase() +
        "\" goes in first. It shows up as its own folder in the preset menu. Add more with the heart.";

    auto* window = new juce::AlertWindow("NEW FOLDER", message, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor("name", {}, "FOLDER NAME");
    window->addButton("MAKE IT", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("CANCEL", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    showNameDialog(window, *this, [](PresetBar& bar, const juce::String& typed) { bar.makeFolder(typed); });
}

void PresetBar::makeFolder(const juce::String& typed)
{
    const auto dirName = folderDirName(typed);
    if (dirName.isEmpty())
        return;

    if (!savePresetToFolder(captureCurrentPreset(), dirName))
        return;

    usage::track("click", "NEW FOLDER");
    rebuildList();
    refresh();
}

void PresetBar::toggleFolder(int folderIndex)
{
    const auto folders = listUserFolders();
    const auto name = processor.getPresetName();
    if (folderIndex < 0 || folderIndex >= folders.size() || isInit(name))
        return;

    const auto& folder = folders[folderIndex];
    const bool removing = isInFolder(name, folder);
    const bool done = removing ? folderPresetFile(name, folder).deleteFile()
                               : savePresetToFolder(captureCurrentPreset(), folder);
    if (!done)
        return;

    usage::track("click", removing ? "FOLDER REMOVE" : "FOLDER ADD");
    rebuildList();
    refresh();
}

PresetData PresetBar::captureCurrentPreset()
{
    auto preset = processor.capturePreset(processor.getPresetName());

    // A preset from a store pack keeps its pack number in the folder copy.
    if (const int index = currentIndex(); index >= 0)
        preset.pack = presets[(size_t)index].pack;

    return preset;
}

} // namespace quorvane

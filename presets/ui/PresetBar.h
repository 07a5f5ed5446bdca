#pragma once

#include "HeartButton.h"
#include "PackStore.h"
#include "PacksButton.h"
#include "PresetBrowser.h"
#include "presets/model/PresetData.h"
#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace quorvane
{

// The preset bar above the cube: steps through the presets, shows the one in force, opens the browser
// or the list menu, and carries SAVE, FEEDBACK, PACKS and the LIKE heart. It owns the preset list
// (built-in presets, then user presets) that stepping, the list menu and the browser index into, and
// the two overlays it opens over the editor. Message thread.
class PresetBar : public juce::Component
{
public:
    explicit PresetBar(QuorvaneProcessor& processor);
    ~PresetBar() override;

    // Re-reads the current preset from the processor: its name and whether it is liked.
    void refresh();
    void applyThemeColours();
    void resized() override;

    // Reloads the list from the built-in table and the disk.
    void rebuildList();

    // The first list entry named exactly like the preset in force, -1 when none is.
    int currentIndex() const;

    // Applies a list entry; an index outside the list does nothing.
    void selectPreset(int index);
    void previousPreset();
    void nextPreset();
    // The name button: the browser or the list menu, as "preset_view" says.
    void browsePresets();

    // The overlays, over the whole of the bar's parent; closing deletes them on a later turn.
    void openBrowser();
    void closeBrowser();
    void openPackStore();
    void closePackStore();
    void feedbackDialog();

    // The nested menu of every preset; listMenu() builds it, showListMenu() shows it under the name.
    juce::PopupMenu listMenu();
    void showListMenu();
    void listMenuResult(int result);

    // The preset the list menu's INIT item applies.
    static PresetData initPreset();

    // SAVE, LIKE and the user folders; all act on the preset in force.
    void saveDialog();
    void likeButtonClicked();
    void showLikeMenu(juce::Component& target);
    juce::PopupMenu likeMenu();
    juce::PopupMenu folderMenuItems();
    void likeMenuResult(int result);
    bool setLiked(bool liked);
    void newFolderDialog();
    void toggleFolder(int folderIndex);
    PresetData captureCurrentPreset();

    // What the dialogs do with the text they were given.
    void saveUnderName(const juce::String& typed);
    void makeFolder(const juce::String& typed);

    QuorvaneProcessor& processor;
    juce::TextButton previousButton;
    juce::TextButton nextButton;
    juce::TextButton nameButton;
    juce::TextButton saveButton{"SAVE"};
    juce::TextButton feedbackButton{"FEEDBACK"};
    PacksButton packsButton;
    HeartButton heartButton;
    std::vector<PresetData> presets;
    std::unique_ptr<PresetBrowser> browser;
    std::unique_ptr<PackStore> packStore;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace quorvane

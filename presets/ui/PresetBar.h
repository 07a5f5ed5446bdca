#pragma once

#include "HeartButton.h"
#include "presets/model/PresetData.h"
#include "processor/QuorvaneProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace quorvane
{

// The preset bar above the cube: the name of the preset in force, SAVE and the LIKE heart with its
// menu of user folders. It owns the preset list (built-in presets, then user presets) that stepping,
// the list menu and the browser index into. Message thread.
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
    juce::TextButton nameButton;
    juce::TextButton saveButton{"SAVE"};
    HeartButton heartButton;
    std::vector<PresetData> presets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace quorvane

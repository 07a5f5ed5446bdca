#pragma once

#include "PresetGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane
{

// "2800" as "2,800"; shorter counts as they are.
juce::String formatCount(const juce::String& digits);

// Marks a component whose keys stay with it: the editor does not hand the focus back to the host
// while it or one of its children has it.
void setKeepKeys(juce::Component& component);

// The full-window preset browser: title, search, LIST VIEW and X; the tabs BEST OF, BY SOUND, ALL and
// LIKED with MORE LIKE THIS; chips that scroll to a section; and the grid. A pick applies the preset
// and keeps the browser open. Message thread.
class PresetBrowser : public juce::Component
{
public:
    struct ChipEntry
    {
        juce::String label;
        int targetY = 0;
        juce::Colour dot; // transparent: no dot
    };

    class DotChip : public juce::TextButton
    {
    public:
        void paintButton(juce::Graphics& g, bool isMouseOver, bool isDown) override;
        juce::Colour dotColour{juce::Colours::transparentBlack};
    };

    static const juce::StringArray& tabNames();

    // The list must outlive the browser.
    PresetBrowser(const std::vector<PresetData>& presets, const juce::String& currentName,
                  std::function<void(int)> pick, std::function<void()> listView, std::function<void()> close);
    ~PresetBrowser() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    // Puts the current preset's cell 120 px below the top of the view.
    void scrollToCurrent();
    void setTab(int tab);
    void showMoreLikeThis();
    void searchChanged();
    void layoutContent();
    void updateButtonColours();
    void scrollTo(int y);

    std::vector<ChipEntry> chipEntries() const;
    void makeChips(const std::vector<ChipEntry>& entries);
    int chipRowCount(const std::vector<ChipEntry>& entries, int width) const;
    static int chipWidth(const juce::String& label);

    bool moreLikeMode() const { return grid.moreLikeName.isNotEmpty() && grid.searchText.isEmpty(); }
    juce::String titleText() const;
    juce::String subtitleText() const;

    PresetGrid grid;
    juce::Viewport viewport;
    juce::TextEditor searchBox;
    juce::TextButton listViewButton{"LIST VIEW"};
    juce::TextButton closeButton{"X"};
    juce::TextButton moreLikeButton;
    juce::OwnedArray<juce::TextButton> tabButtons;
    juce::OwnedArray<DotChip> chips;
    std::function<void()> onClose;
    juce::Rectangle<int> chipArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBrowser)
};

} // namespace quorvane

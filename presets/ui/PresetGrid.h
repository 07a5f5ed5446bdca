#pragma once

#include "presets/model/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace quorvane
{

// The body of the preset browser: the presets of the bar's list as cells of names in columns,
// gathered into sections under headings. The browser sets the members below and calls rebuild();
// painting never rebuilds. Message thread.
class PresetGrid : public juce::Component
{
public:
    struct Section
    {
        juce::String title;
        std::vector<int> indices; // list indices in display order
        int y = 0;                // top of the heading row
        int group = 0;
        juce::String groupLabel; // a sound-group heading above the section (BY SOUND only)
    };

    static constexpr int columnWidth = 172;
    static constexpr int cellWidth = 166;
    static constexpr int rowHeight = 19;
    static constexpr int headingHeight = 34;

    PresetGrid();

    // Rebuilds the sections for this width, lays them out and takes their height.
    void rebuild(int width);
    // Lays the sections of the last rebuild out for another width: what rebuild() gives when nothing
    // else changed, without reading the likes again.
    void relayout(int width);

    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The list index of the cell under the point, -1 between and outside cells.
    int cellAt(int x, int y) const;
    juce::Rectangle<int> cellBounds(const Section& section, int position) const;
    int columns() const;

    // Presets shown, each counted once per section holding it; FOR YOU and LIKED left out.
    int shownCount() const;
    int totalCount() const;
    const PresetData& presetAt(int index) const;
    bool hasSearch() const { return searchText.isNotEmpty(); }

    const std::vector<PresetData>* presets = nullptr;
    std::function<void(int)> onPick;
    juce::String currentName;
    juce::String searchText;
    int tab = 0;
    juce::String moreLikeName;
    std::vector<Section> sections;
    int hoverIndex = -1;

private:
    void buildSections();
    void buildMoreLike();
    void buildBestOf(const juce::StringArray& liked);
    void buildCategories(const juce::StringArray& liked);
    std::vector<int> likedIndices(const juce::StringArray& liked, bool searching) const;
    int firstNamed(const juce::String& name) const;
    bool barMode() const;
    void layOut(int width);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetGrid)
};

} // namespace quorvane

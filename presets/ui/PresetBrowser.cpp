/*
 * Lays out a full-size preset browser: a header with title and search, a row of tabs, a band of
 * jump chips and a scrolling grid. The grid holds the state that decides what is shown: the tab,
 * the search text and the name for "more like this". Tabs, search and that button change this
 * state and then call layoutContent, which rebuilds the sections, makes the chips from them and
 * fits the viewport below. A search or "more like this" overrides the tab without changing it.
 * Picks and closing go out through the callbacks given to the constructor.
 */
#include "PresetBrowser.h"

#include "PresetGroups.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <map>

namespace quorvane
{

namespace
{

constexpr juce::uint32 sketchPaper = 0xFFF2F0EA;
// Positions in tabNames(); the two must change together.
constexpr int bestOfTab = 0;
constexpr int bySoundTab = 1;
constexpr int likedTab = 3;

juce::String sketchCase(const juce::String& text)
{
    return currentThemeIndex == themeSketch ? text.toLowerCase() : text;
}

void setButtonColours(juce::Button& button, juce::Colour fill, juce::Colour text)
{
    button.setColour(juce::TextButton::buttonColourId, fill);
    button.setColour(juce::TextButton::textColourOffId, text);
}

int textWidth(const juce::String& text, float height)
{
    return juce::roundToInt(themeFont(height, juce::Font::bold).getStringWidthFloat(text));
}

} // namespace

// Puts in a single comma, which suits counts below a million: "1234" becomes "1,234" and "999"
// stays as it is.
juce::String formatCount(const juce::String& digits)
{
    if (digits.length() < 4)
        return digits;
    return digits.dropLastCharacters(3) + "," + digits.getLastCharacters(3);
}

void setKeepKeys(juce::Component& component)
{
    component.getProperties().set("qvnKeepKeys", true);
}

// The position in this list is the tab's number throughout, and setTab stores it in the settings.
// Reordering the names would make a stored number open a different tab.
const juce::StringArray& PresetBrowser::tabNames()
{
    static const juce::StringArray names{"BEST OF", "BY SOUND", "ALL",
                                         juce::String::fromUTF8("\xe2\x99\xa5 LIKED")};
    return names;
}

// Keeps a pointer to the caller's list, not a copy, so the list must outlive the browser. Nothing
// is laid out until the browser is given a size.
PresetBrowser::PresetBrowser(const std::vector<PresetData>& presets, const juce::String& currentName,
                             std::function<void(int)> pick, std::function<void()> listView,
                             std::function<void()> close)
    : moreLikeButton(juce::String::fromUTF8("\xe2\x89\x88 MORE LIKE THIS")), onClose(std::move(close))
{
    grid.presets = &presets;
    grid.currentName = currentName;
    grid.onPick = std::move(pick);
    // A stored number outside the tabs is pulled into range, so 7 opens the last tab; text that is
    // not a number reads as 0, the first.
    grid.tab = juce::jlimit(0, 3, settings::get("preset_tab", 0).toString().getIntValue());

    addAndMakeVisible(viewport);
    // The false keeps the viewport from deleting the grid, which belongs to the browser.
    viewport.setViewedComponent(&grid, false);
    viewport.setScrollBarsShown(true, false);

    addAndMakeVisible(searchBox);
    searchBox.setTextToShowWhenEmpty("search presets or folders", uiColour(4));
    searchBox.onTextChange = [this] { searchChanged(); };
    searchBox.setFont(themeFont(14.0f));

    for (auto* button : {&listViewButton, &closeButton, &moreLikeButton})
        addAndMakeVisible(*button);
    moreLikeButton.setTooltip("Show the presets that sound most like the one you have loaded");
    moreLikeButton.onClick = [this] { showMoreLikeThis(); };
    listViewButton.onClick = std::move(listView);
    listViewButton.setTooltip("Go back to the folder menu");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    setButtonColours(listViewButton, uiColour(1), uiColour(3));
    setButtonColours(closeButton, uiColour(1), uiColour(3));

    for (int i = 0; i < tabNames().size(); ++i)
    {
        auto* tab = tabButtons.add(new juce::TextButton(tabNames()[i]));
        addAndMakeVisible(tab);
        tab->onClick = [this, i] { setTab(i); };
    }

    // Needs the tab buttons made just above, as it colours them too.
    updateButtonColours();

    searchBox.setColour(juce::TextEditor::backgroundColourId, uiColour(5));
    searchBox.setColour(juce::TextEditor::textColourId, uiColour(3));
    searchBox.setColour(juce::TextEditor::outlineColourId, uiColour(2));
    searchBox.setColour(juce::TextEditor::focusedOutlineColourId, themeColour(0));

    setWantsKeyboardFocus(true);
    setKeepKeys(*this);
}

PresetBrowser::~PresetBrowser() = default;

// Places the fixed parts and leaves the rest to layoutContent. With a width of 800 the content is
// 756 wide, and the close, list and search slots take 440 of it, leaving 316 for the title on the
// left.
void PresetBrowser::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    auto content = juce::Rectangle<int>(22, 14, juce::jmax(0, W - 44), juce::jmax(0, H - 28));
    auto header = content.removeFromTop(44);

    closeButton.setBounds(header.removeFromRight(40).reduced(2, 6));
    listViewButton.setBounds(header.removeFromRight(120).reduced(4, 6));
    searchBox.setBounds(header.removeFromRight(280).reduced(4, 7));

    content.removeFromTop(8);
    auto row = content.removeFromTop(34);
    for (int i = 0; i < tabButtons.size(); ++i)
    {
        // Capped at what is left of the row, so in a narrow window the last tabs shrink, down to
        // nothing, and do not run past the edge.
        const int width = juce::jmin(row.getWidth(), textWidth(tabNames()[i], 15.0f) + 40);
        tabButtons[i]->setBounds(row.removeFromLeft(width));
        row.removeFromLeft(6);
    }
    moreLikeButton.setBounds(row.removeFromRight(juce::jmin(190, row.getWidth())));

    content.removeFromTop(8);
    // Kept as a member so that a change of tab or search can lay out the content again without a
    // resize. Chips and grid share this area.
    chipArea = {22, content.getY(), juce::jmax(0, W - 44), content.getHeight()};
    layoutContent();
}

void PresetBrowser::layoutContent()
{
    // A first pass at an estimated width: the chips need the sections, and the chips' height must
    // be known before the viewport can be placed.
    grid.rebuild(juce::jmax(0, chipArea.getWidth() - 14));
    const auto entries = chipEntries();

    const int rows = chipRowCount(entries, chipArea.getWidth());
    // Each row is 25 high with 4 between rows, so two rows take 29 * 2 - 4 = 54. The band and the
    // gap below it are limited to the area's height, which keeps the viewport's height from going
    // negative.
    const int band = rows > 0 ? juce::jmin(chipArea.getHeight(), 29 * rows - 4) : 0;
    const int gap = rows > 0 ? juce::jmin(6, chipArea.getHeight() - band) : 0;
    viewport.setBounds(chipArea.getX(), chipArea.getY() + band + gap, chipArea.getWidth(),
                       chipArea.getHeight() - band - gap);

    // The sections do not depend on the width: the second pass only lays them out again. The
    // viewport decides on its scroll bar once it knows the grid's height.
    grid.relayout(viewport.getMaximumVisibleWidth());
    if (viewport.getMaximumVisibleWidth() != grid.getWidth())
        grid.relayout(viewport.getMaximumVisibleWidth());

    makeChips(entries);
    updateButtonColours();
    repaint();
}

// Makes one jump chip per section, or per labelled group under BY SOUND. "More like this" and the
// LIKED tab without a search have none, and during a search every tab gets plain chips without a
// dot.
std::vector<PresetBrowser::ChipEntry> PresetBrowser::chipEntries() const
{
    std::vector<ChipEntry> entries;
    const bool searching = grid.hasSearch();
    if (moreLikeMode() || (grid.tab == likedTab && !searching))
        return entries;

    // Several sections can belong to one group, and its chip shows their sum: sections of 12 and 8
    // presets give 20.
    std::map<int, int> groupTotals;
    for (const auto& section : grid.sections)
        groupTotals[section.group] += (int)section.indices.size();

    for (const auto& section : grid.sections)
    {
        const juce::String count((int)section.indices.size());
        if (grid.tab == bySoundTab && !searching)
        {
            // Sections without a group label add no chip of their own, though their presets count
            // in the total. The leading spaces widen the chip to make room for the dot, and are
            // trimmed off when the label is drawn.
            if (section.groupLabel.isNotEmpty())
                entries.push_back(
                    {"   " + section.groupLabel + "  " + juce::String(groupTotals[section.group]),
                     section.y - 40, sectionColour(section.group)});
        }
        else if (grid.tab == bestOfTab && !searching)
            entries.push_back(
                {"   " + section.title + "  " + count, section.y, sectionColour(section.group)});
        else
            entries.push_back({section.title + "  " + count, section.y, juce::Colours::transparentBlack});
    }
    return entries;
}

int PresetBrowser::chipWidth(const juce::String& label)
{
    return textWidth(label, 12.0f) + 26;
}

// Must wrap exactly as makeChips does, or the band's height would not fit the chips. In a width of
// 300, chips of 120, 120 and 100 need two rows: the third would start at 250 and end at 350.
int PresetBrowser::chipRowCount(const std::vector<ChipEntry>& entries, int width) const
{
    if (entries.empty())
        return 0;
    int rows = 1;
    int x = 0;
    for (const auto& entry : entries)
    {
        const int w = chipWidth(entry.label);
        if (x + w > width)
        {
            ++rows;
            x = 0;
        }
        x += w + 5;
    }
    return rows;
}

void PresetBrowser::makeChips(const std::vector<ChipEntry>& entries)
{
    // Deletes the old chips. A chip's click only scrolls and does not come back here, so a chip is
    // not deleted by its own handler.
    chips.clear();
    int x = chipArea.getX();
    int y = chipArea.getY();
    for (const auto& entry : entries)
    {
        const int w = chipWidth(entry.label);
        if (x + w > chipArea.getRight())
        {
            y += 29;
            x = chipArea.getX();
        }
        auto* chip = chips.add(new DotChip());
        chip->setButtonText(entry.label);
        chip->setBounds(x, y, w, 25);
        x += w + 5;
        chip->dotColour = entry.dot;
        setButtonColours(*chip, uiColour(1), entry.dot.getAlpha() > 0 ? uiColour(3) : uiColour(4));
        const int target = entry.targetY;
        chip->onClick = [this, target] { scrollTo(target); };
        addAndMakeVisible(chip);
    }
}

// A fully transparent dot colour means there is no dot, and the chip paints as an ordinary text
// button. Otherwise the dot covers 11 to 19 and the text starts at 25, with 8 left free on the
// right.
void PresetBrowser::DotChip::paintButton(juce::Graphics& g, bool isMouseOver, bool isDown)
{
    if (dotColour.getAlpha() == 0)
    {
        juce::TextButton::paintButton(g, isMouseOver, isDown);
        return;
    }

    auto& lf = getLookAndFeel();
    lf.drawButtonBackground(g, *this, findColour(juce::TextButton::buttonColourId), isMouseOver, isDown);
    const int h = getHeight();
    g.setColour(dotColour);
    g.fillRoundedRectangle(11.0f, (float)h / 2.0f - 4.0f, 8.0f, 8.0f, 2.0f);
    g.setColour(findColour(juce::TextButton::textColourOffId));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    g.drawText(getButtonText().trim(), juce::Rectangle<int>(25, 0, juce::jmax(0, getWidth() - 33), h),
               juce::Justification::centredLeft, true);
}

void PresetBrowser::updateButtonColours()
{
    const bool moreLike = moreLikeMode();
    setButtonColours(moreLikeButton, moreLike ? themeColour(0) : uiColour(1),
                     moreLike ? uiColour(8) : uiColour(3));
    moreLikeButton.setEnabled(grid.currentName.isNotEmpty());

    for (int i = 0; i < tabButtons.size(); ++i)
    {
        // No tab is lit during a search or "more like this", since the grid is then not showing a
        // tab's contents.
        const bool active = i == grid.tab && grid.searchText.isEmpty() && !moreLike;
        setButtonColours(*tabButtons[i], active ? themeColour(0) : uiColour(1),
                         active ? uiColour(8) : uiColour(3));
    }
}

// Leaves both a search and "more like this", so clicking the tab that is already chosen also
// brings its view back.
void PresetBrowser::setTab(int tab)
{
    grid.tab = tab;
    grid.moreLikeName.clear();
    settings::set("preset_tab", juce::String(tab));
    usage::track("click", "PRESET TAB " + tabNames()[tab]);
    // The false suppresses the change message, so searchChanged does not run and lay everything
    // out a second time. That is why the grid's search text is cleared separately.
    if (searchBox.getText().isNotEmpty())
        searchBox.setText({}, false);
    grid.searchText.clear();
    updateButtonColours();
    layoutContent();
    scrollTo(0);
}

void PresetBrowser::showMoreLikeThis()
{
    if (grid.currentName.isEmpty())
        return;
    usage::track("click", "PRESET MORE LIKE THIS");
    searchBox.setText({}, false);
    grid.searchText.clear();
    // A name here is what turns the mode on. It is a copy of the current name, and the chosen tab
    // stays stored beneath it.
    grid.moreLikeName = grid.currentName;
    updateButtonColours();
    layoutContent();
    scrollTo(0);
}

void PresetBrowser::searchChanged()
{
    // Trimmed, so typing only spaces does not count as a search. Real text ends "more like this",
    // while an empty box leaves that mode alone.
    grid.searchText = searchBox.getText().trim();
    if (grid.searchText.isNotEmpty())
        grid.moreLikeName.clear();
    layoutContent();
}

void PresetBrowser::scrollTo(int y)
{
    // Targets can be negative, as some are set a little above their section: one at -10 scrolls to
    // the top.
    viewport.setViewPosition(0, juce::jmax(0, y));
}

// Goes to the first place where the current preset appears, even if later sections show it too;
// without a match the view stays where it is. The sections must already be laid out.
void PresetBrowser::scrollToCurrent()
{
    const int c = grid.columns();
    for (const auto& section : grid.sections)
        for (size_t p = 0; p < section.indices.size(); ++p)
            if (grid.presetAt(section.indices[p]).name == grid.currentName)
            {
                // Whole-number division gives the row: with 3 columns, position 7 is in row 2,
                // counted from 0. Stopping 86 short keeps some of what lies above in view.
                scrollTo(section.y + PresetGrid::rowHeight * ((int)p / c) - 86);
                return;
            }
}

// Plain Escape closes the browser and counts as handled even without a callback. Other keys return
// false, so they can travel on to the parent.
bool PresetBrowser::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown())
    {
        if (onClose)
            onClose();
        return true;
    }
    return false;
}

// The order of the tests is the order of precedence: "more like this", then a search, then the
// tab. ALL, BY SOUND and LIKED share the last line, which shows the total and not the number in
// the grid.
juce::String PresetBrowser::titleText() const
{
    const int shown = grid.shownCount();
    const int total = grid.totalCount();
    if (moreLikeMode())
        return "MORE LIKE THIS";
    if (grid.hasSearch())
        return formatCount(juce::String(shown)) + " OF " + formatCount(juce::String(total));
    if (grid.tab == bestOfTab)
        return "BEST OF  " + juce::String(shown);
    return formatCount(juce::String(total)) + " PRESETS";
}

juce::String PresetBrowser::subtitleText() const
{
    const int shown = grid.shownCount();
    if (moreLikeMode())
        return "PRESETS THAT LIGHT UP THE SAME EFFECTS AS " + grid.moreLikeName.toUpperCase() +
               ". TAP A TAB TO GO BACK.";
    if (grid.tab == bestOfTab && !grid.hasSearch())
        return "THE " + juce::String(shown) + " PRESETS PRODUCERS LOAD MOST. " +
               formatCount(juce::String(grid.totalCount() - shown)) + " MORE IN BY SOUND + ALL.";
    return {};
}

void PresetBrowser::paint(juce::Graphics& g)
{
    const int W = getWidth();
    const int H = getHeight();
    g.fillAll(currentThemeIndex == themeSketch ? juce::Colour(sketchPaper) : uiColour(0));

    // Same margins and header height as in resized, so the text lines up with the buttons. The
    // title gets up to 28 of the 44 and the subtitle the remaining 16; in a low window the
    // subtitle gives way first.
    const int h = juce::jmin(44, juce::jmax(0, H - 28));
    const int t = juce::jmin(28, h);

    g.setColour(uiColour(3));
    g.setFont(themeFont(26.0f, juce::Font::bold));
    g.drawText(sketchCase(titleText()), juce::Rectangle<int>(22, 14, juce::jmax(0, W - 44), t),
               juce::Justification::centredLeft, true);

    if (const auto subtitle = subtitleText(); subtitle.isNotEmpty())
    {
        g.setColour(uiColour(4));
        g.setFont(themeFont(12.0f));
        g.drawFittedText(sketchCase(subtitle),
                         juce::Rectangle<int>(22, 14 + t, juce::jmax(0, W - 494), h - t),
                         juce::Justification::centredLeft, 1);
    }
}

} // namespace quorvane

/*
 * Connects the bar's buttons to the processor, the preset list and two overlays. Stepping reloads
 * the list, finds the current preset in it by name and goes through selectPreset, which applies
 * the entry and then calls refresh to bring the name, tooltip and heart up to date. The processor
 * holds the current preset's name; the bar asks for it each time and keeps no selected index,
 * since a rebuild can shift positions. Overlays are children of the bar's parent but owned by the
 * bar, and they are deleted on a later message because their own callbacks ask for the closing.
 */
#include "PresetBar.h"
#include "FeedbackDialog.h"

#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/TasteLists.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

PresetBar::PresetBar(QuorvaneProcessor& p)
    : processor(p), previousButton(juce::String::fromUTF8("\xe2\x97\x80")),
      nextButton(juce::String::fromUTF8("\xe2\x96\xb6"))
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{&previousButton, &nextButton, &nameButton, &saveButton,
                                                 &feedbackButton, &packsButton, &heartButton})
        addAndMakeVisible(c);
    applyThemeColours();

    nameButton.setTooltip("Browse presets");
    feedbackButton.setTooltip(
        "Tell us what you think: bugs, ideas, favourite presets. It goes straight to the "
        "people who make QUORVANE.");
    packsButton.setTooltip("PACKS: new preset packs made by QUORVANE. Preview them on your own sound.");
    heartButton.setTooltip("Like this preset: saves it to LIKED, then put it in your own folders");

    previousButton.onClick = [this] { previousPreset(); };
    nextButton.onClick = [this] { nextPreset(); };
    nameButton.onClick = [this] { browsePresets(); };
    saveButton.onClick = [this] { saveDialog(); };
    feedbackButton.onClick = [this] { feedbackDialog(); };
    packsButton.onClick = [this] { openPackStore(); };
    heartButton.onClick = [this] { likeButtonClicked(); };

    // The list comes first: refresh looks up the current preset in it to find the category for the
    // tooltip.
    rebuildList();
    refresh();
}

PresetBar::~PresetBar() = default;

// Works from the list as it stands and does not reload it, so callers that changed files call
// rebuildList first. A preset that is not in the list, or has no category, gets the general
// tooltip.
void PresetBar::refresh()
{
    const int index = currentIndex();
    const auto category = index >= 0 ? presets[(size_t)index].category : juce::String();

    nameButton.setButtonText(processor.getPresetName().toUpperCase());
    nameButton.setColour(juce::TextButton::textColourOffId, uiColour(3));
    nameButton.setTooltip(category.isNotEmpty() ? category : juce::String("Browse presets"));
    heartButton.liked = isLiked(processor.getPresetName());
    heartButton.repaint();
    repaint();
}

void PresetBar::applyThemeColours()
{
    // The PACKS button is left out because it reads the theme's colours each time it paints.
    for (auto* button : {&previousButton, &nextButton, &nameButton, &saveButton, &feedbackButton})
    {
        button->setColour(juce::TextButton::buttonColourId, uiColour(1));
        button->setColour(juce::TextButton::textColourOffId, uiColour(3));
    }
    // These two must follow the loop, which would otherwise overwrite their own text colours.
    saveButton.setColour(juce::TextButton::textColourOffId, themeColour(2));
    feedbackButton.setColour(juce::TextButton::textColourOffId, uiColour(4));
    repaint();
}

void PresetBar::resized()
{
    // Right to left, then the left end; the name takes what is left.
    auto area = getLocalBounds();
    // The fixed slots add up to 326, so a bar 700 wide leaves 374 for the name, 370 after its
    // margin.
    saveButton.setBounds(area.removeFromRight(62).reduced(2));
    feedbackButton.setBounds(area.removeFromRight(86).reduced(2));
    packsButton.setBounds(area.removeFromRight(92).reduced(2));
    nextButton.setBounds(area.removeFromRight(30).reduced(2));
    heartButton.setBounds(area.removeFromRight(26).reduced(1, 4));
    previousButton.setBounds(area.removeFromLeft(30).reduced(2));
    nameButton.setBounds(area.reduced(2));
}

// Built-in presets go in first, so when a user preset has the same name as one of them,
// currentIndex finds the built-in one. An open browser refers to this same vector, and indices
// taken before a rebuild may afterwards mean another preset.
void PresetBar::rebuildList()
{
    auto user = loadUserPresets();
    const auto& builtin = getBuiltinPresets();
    presets.clear();
    presets.reserve(builtin.size() + user.size());
    presets.insert(presets.end(), builtin.begin(), builtin.end());
    presets.insert(presets.end(), std::make_move_iterator(user.begin()), std::make_move_iterator(user.end()));
}

int PresetBar::currentIndex() const
{
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].name == processor.getPresetName())
            return (int)i;
    return -1;
}

void PresetBar::selectPreset(int index)
{
    if (index < 0 || index >= (int)presets.size())
        return;
    // A copy: applying may lead to a list rebuild through the refresh.
    const auto preset = presets[(size_t)index];
    processor.applyPreset(preset);
    notePresetLoaded(preset);
    refresh();
}

void PresetBar::previousPreset()
{
    rebuildList();
    const int n = (int)presets.size();
    if (n == 0)
        return;
    const int c = currentIndex();
    // Adding n keeps the left side of % from going negative: with five presets, index 0 gives (0 -
    // 1 + 5) % 5 = 4, the last one. A current preset outside the list also leads to the last
    // entry.
    selectPreset(c < 0 ? n - 1 : (c - 1 + n) % n);
}

void PresetBar::nextPreset()
{
    rebuildList();
    const int n = (int)presets.size();
    if (n == 0)
        return;
    const int c = currentIndex();
    // Wraps from the last entry to the first, and starts at the first when the current preset is
    // not in the list.
    selectPreset(c < 0 ? 0 : (c + 1) % n);
}

void PresetBar::browsePresets()
{
    if (settings::get("preset_view", "grid").toString() == "grid")
        openBrowser();
    else
        showListMenu();
}

// Gives the browser a reference to the bar's list, so the list is brought up to date before the
// browser is made. Picking a preset applies it and leaves the browser open.
void PresetBar::openBrowser()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    rebuildList();
    juce::Component::SafePointer<PresetBar> safeBar(this);
    auto made = std::make_unique<PresetBrowser>(
        presets, processor.getPresetName(),
        [this](int index)
        {
            if (index < (int)presets.size())
                selectPreset(index);
        },
        [this, safeBar]
        {
            settings::set("preset_view", "list");
            closeBrowser();
            // closeBrowser only posts the deletion, so the menu waits a moment for the browser to
            // go. The bar itself may be deleted in those 50 ms, hence the safe pointer.
            juce::Timer::callAfterDelay(50,
                                        [safeBar]
                                        {
                                            if (safeBar != nullptr)
                                                safeBar->showListMenu();
                                        });
        },
        [this] { closeBrowser(); });

    made->setVisible(true);
    parent->addChildComponent(*made);
    // Setting the bounds makes the browser lay out its sections, which scrollToCurrent then
    // searches; the scroll has to come after it.
    made->setBounds(parent->getLocalBounds());
    made->toFront(true);
    made->scrollToCurrent();
    browser = std::move(made);
}

// The request comes from the browser's own buttons or key handler. Deleting it here would destroy
// the object whose code is still running, so the reset is posted as a message.
void PresetBar::closeBrowser()
{
    if (browser == nullptr)
        return;
    juce::Component::SafePointer<PresetBar> safeBar(this);
    juce::MessageManager::callAsync(
        [safeBar]
        {
            if (safeBar != nullptr)
                safeBar->browser.reset();
        });
}

void PresetBar::openPackStore()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    usage::track("click", "PACKS");
    // Stored before the repaint, so that the button already paints its weaker glow.
    settings::set("packs_seen", "1");
    packsButton.repaint();

    auto made = std::make_unique<PackStore>();
    made->currentPresetName = processor.getPresetName();
    // Takes the preset itself and not an index, so a pick need not be in the bar's list. Otherwise
    // it follows the same steps as selectPreset.
    made->onPick = [this](const PresetData& preset)
    {
        processor.applyPreset(preset);
        notePresetLoaded(preset);
        refresh();
    };
    made->onClose = [this] { closePackStore(); };

    made->setVisible(true);
    parent->addChildComponent(*made);
    made->setBounds(parent->getLocalBounds());
    made->toFront(true);
    packStore = std::move(made);
}

// Posts the deletion for the same reason as closeBrowser: the store's own callback leads here.
void PresetBar::closePackStore()
{
    if (packStore == nullptr)
        return;
    juce::Component::SafePointer<PresetBar> safeBar(this);
    juce::MessageManager::callAsync(
        [safeBar]
        {
            if (safeBar != nullptr)
                safeBar->packStore.reset();
        });
}

void PresetBar::feedbackDialog()
{
    // Passes a function instead of the name, so the dialog gets the preset that is current when it
    // asks.
    FeedbackDialog::open(feedbackButton, [this] { return processor.getPresetName(); });
}

} // namespace quorvane

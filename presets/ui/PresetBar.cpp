#include "PresetBar.h"

#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "visuals/ThemePalette.h"

namespace quorvane
{

PresetBar::PresetBar(QuorvaneProcessor& p) : processor(p)
{
    addAndMakeVisible(nameButton);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(heartButton);
    applyThemeColours();

    nameButton.setTooltip("Browse presets");
    heartButton.setTooltip("Like this preset: saves it to LIKED, then put it in your own folders");
    saveButton.onClick = [this] { saveDialog(); };
    heartButton.onClick = [this] { likeButtonClicked(); };

    rebuildList();
    refresh();
}

PresetBar::~PresetBar() = default;

void PresetBar::refresh()
{
    nameButton.setButtonText(processor.getPresetName().toUpperCase());
    nameButton.setColour(juce::TextButton::textColourOffId, uiColour(3));
    heartButton.liked = isLiked(processor.getPresetName());
    heartButton.repaint();
    repaint();
}

void PresetBar::applyThemeColours()
{
    for (auto* button : {&nameButton, &saveButton})
    {
        button->setColour(juce::TextButton::buttonColourId, uiColour(1));
        button->setColour(juce::TextButton::textColourOffId, uiColour(3));
    }
    saveButton.setColour(juce::TextButton::textColourOffId, themeColour(2));
    repaint();
}

void PresetBar::resized()
{
    // Right to left, then the left end; the name takes what is left. Places of buttons the bar does
    // not carry yet (FEEDBACK, PACKS, the arrows) stay empty.
    auto area = getLocalBounds();
    saveButton.setBounds(area.removeFromRight(62).reduced(2));
    area.removeFromRight(86); // FEEDBACK
    area.removeFromRight(92); // PACKS
    area.removeFromRight(30); // next
    heartButton.setBounds(area.removeFromRight(26).reduced(1, 4));
    area.removeFromLeft(30); // previous
    nameButton.setBounds(area.reduced(2));
}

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

} // namespace quorvane

#include "PackStore.h"

#include "visuals/ThemePalette.h"

namespace quorvane
{

PackStore::PackStore()
{
    setWantsKeyboardFocus(true);
    getProperties().set("qvnKeepKeys", true);
    addAndMakeVisible(closeButton);
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
}

void PackStore::paint(juce::Graphics& g)
{
    g.fillAll(uiColour(0));
}

void PackStore::resized()
{
    closeButton.setBounds(getWidth() - 68, 22, 40, 40);
}

bool PackStore::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isCtrlDown())
        return false;
    if (onClose)
        onClose();
    return true;
}

} // namespace quorvane

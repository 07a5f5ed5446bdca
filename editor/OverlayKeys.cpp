/*
 * Keeps one key listener on one component at a time and turns a plain Escape into a request to
 * close an overlay.
 */
#include "OverlayKeys.h"

namespace quorvane
{

void OverlayKeys::attachTo(juce::Component* topLevel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (host.getComponent() == topLevel)
        return;
    // The safe pointer turns null when the old component is deleted, leaving nothing to
    // unregister.
    if (host != nullptr)
        host->removeKeyListener(this);
    host = topLevel;
    if (topLevel != nullptr)
        topLevel->addKeyListener(this);
}

bool OverlayKeys::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() ||
        mods.isAltDown() || mods.isCommandDown())
        return false;
    return closeTopOverlay && closeTopOverlay();
}

} // namespace quorvane

#pragma once

#include "MessagePump.h"
#include "WindowClicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

namespace quorvane::test
{

// JUCE's popup menus as the user meets them: windows of their own on the display, one per open
// (sub-)menu, whose items are found by their text and clicked through the menu window's peer.
struct ShownMenus
{
    // The open menu windows, the first opened first.
    static std::vector<juce::Component*> windows()
    {
        std::vector<juce::Component*> found;
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i);
                c != nullptr && c->getName() == "menu" && c->isShowing() && c->getPeer() != nullptr)
                found.push_back(c);
        return found;
    }

    // Waits for the given number of menu windows, then for the menu to take clicks (it ignores a
    // release in its first quarter second).
    static bool waitFor(size_t count = 1)
    {
        const bool shown = pumpMessagesUntil([count] { return windows().size() >= count; }, 3000);
        pumpMessagesFor(300);
        return shown;
    }

    static bool waitUntilClosed()
    {
        return pumpMessagesUntil([] { return windows().empty(); }, 3000);
    }

    // The item of the newest menu window with this text, or nullptr.
    static juce::Component* item(const juce::String& text)
    {
        const auto shown = windows();
        if (shown.empty())
            return nullptr;
        for (auto* child : shown.back()->getChildren())
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getTitle() == text)
                return child;
        return nullptr;
    }

    // The texts of the ticked items of the newest menu window, joined by ", ".
    static juce::String tickedItems()
    {
        juce::StringArray ticked;
        const auto shown = windows();
        if (!shown.empty())
            for (auto* child : shown.back()->getChildren())
                if (auto* handler = child->getAccessibilityHandler();
                    handler != nullptr && handler->getCurrentState().isChecked())
                    ticked.add(handler->getTitle());
        return ticked.joinIntoString(", ");
    }

    // Rests the mouse on an item (which opens its sub-menu after a moment).
    static void hover(juce::Component& menuItem)
    {
        WindowMouse(*menuItem.getTopLevelComponent()).moveTo(pointTo(menuItem));
        pumpMessagesFor(250);
    }

    static void click(juce::Component& menuItem)
    {
        const auto at = pointTo(menuItem);
        WindowMouse mouse(*menuItem.getTopLevelComponent());
        mouse.moveTo(at);
        pumpMessagesFor(60);
        mouse.click(at);
        pumpMessagesFor(60);
    }

private:
    // A menu also follows the display's pointer between events (it reads the pointer on a timer to
    // open sub-menus), so the pointer is put where the events say the mouse is.
    static juce::Point<float> pointTo(juce::Component& menuItem)
    {
        auto& window = *menuItem.getTopLevelComponent();
        const auto at = window.getLocalPoint(&menuItem, menuItem.getLocalBounds().getCentre()).toFloat();
        juce::Desktop::setMousePosition(window.localPointToGlobal(at).roundToInt());
        return at;
    }
};

} // namespace quorvane::test

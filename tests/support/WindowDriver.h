#pragma once

#include "MessagePump.h"
#include "WindowClicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::test
{

// A user at a window on the display: clicks, hovers and wheels land on the window's peer where a
// component stands, keys go to the peer of the window in front (a shown menu's, else this one's), and
// each action lets the message loop run so asynchronous calls arrive.
class WindowDriver
{
public:
    explicit WindowDriver(juce::Component& windowToUse) : window(windowToUse), mouse(windowToUse) {}

    juce::Point<float> pointIn(juce::Component& target, juce::Point<int> local) const
    {
        return window.getLocalPoint(&target, local).toFloat();
    }

    void click(juce::Component& target) { clickAt(target, target.getLocalBounds().getCentre()); }

    void clickAt(juce::Component& target, juce::Point<int> local)
    {
        mouse.click(pointIn(target, local));
        settle();
    }

    void hover(juce::Component& target, juce::Point<int> local)
    {
        mouse.moveTo(pointIn(target, local));
        settle();
    }

    void wheel(juce::Component& target, float deltaY)
    {
        auto* peer = window.getPeer();
        jassert(peer != nullptr);
        juce::MouseWheelDetails details{0.0f, deltaY, false, false, false};
        peer->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                               pointIn(target, target.getLocalBounds().getCentre()),
                               juce::Time::currentTimeMillis(), details);
        settle();
    }

    // The window that takes keys: the newest modal one (a menu, a dialog), else this one.
    juce::ComponentPeer* keyPeer() const
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent(); modal != nullptr && modal->getPeer())
            return modal->getPeer();
        return window.getPeer();
    }

    // True when something took the key.
    bool press(const juce::KeyPress& key)
    {
        auto* peer = keyPeer();
        jassert(peer != nullptr);
        const bool used = peer->handleKeyPress(key);
        settle();
        return used;
    }

    bool press(int keyCode, juce::ModifierKeys mods = {}) { return press(juce::KeyPress(keyCode, mods, 0)); }

    void type(const juce::String& text)
    {
        for (const auto c : text)
            press(juce::KeyPress((int)c, {}, c));
    }

    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 2000)
    {
        return pumpMessagesUntil(condition, timeoutMs);
    }

    static void settle(int ms = 15) { pumpMessagesFor(ms); }

private:
    juce::Component& window;
    WindowMouse mouse;
};

} // namespace quorvane::test

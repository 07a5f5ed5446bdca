#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::test
{

// Mouse input fed to a component's window the way the windowing system delivers it: through its peer,
// so JUCE's own hit testing picks the component that gets it. The component must be on the desktop.
class WindowMouse
{
public:
    explicit WindowMouse(juce::Component& windowToUse) : window(windowToUse) {}

    void moveTo(juce::Point<float> local) { send(local, juce::ModifierKeys()); }

    void click(juce::Point<float> local)
    {
        send(local, juce::ModifierKeys());
        send(local, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
        send(local, juce::ModifierKeys());
    }

private:
    void send(juce::Point<float> local, juce::ModifierKeys buttons)
    {
        auto* peer = window.getPeer();
        jassert(peer != nullptr);
        time += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, buttons,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace quorvane::test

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

    // A press, a drag through the given points and a release, holding the keyboard modifiers.
    void drag(juce::Point<float> from, std::initializer_list<juce::Point<float>> through,
              juce::ModifierKeys keys = {})
    {
        const auto down = keys.withFlags(juce::ModifierKeys::leftButtonModifier);
        send(from, keys);
        send(from, down);
        for (auto p : through)
            send(p, down);
        send(through.size() > 0 ? *(through.end() - 1) : from, keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    void click(juce::Point<float> local, juce::ModifierKeys keys)
    {
        send(local, keys);
        send(local, keys.withFlags(juce::ModifierKeys::leftButtonModifier));
        send(local, keys);
        juce::ModifierKeys::currentModifiers = {};
    }

    // A press held until release(), for what goes on while the button is down.
    void press(juce::Point<float> local)
    {
        send(local, juce::ModifierKeys());
        send(local, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
    }

    void release(juce::Point<float> local)
    {
        send(local, juce::ModifierKeys());
        juce::ModifierKeys::currentModifiers = {};
    }

    void doubleClick(juce::Point<float> local)
    {
        click(local);
        click(local);
    }

    // A wheel turn with the keyboard modifiers held, as the windowing system reports them.
    void wheel(juce::Point<float> local, float deltaX, float deltaY, juce::ModifierKeys keys = {})
    {
        send(local, keys);
        juce::ModifierKeys::currentModifiers = keys;
        juce::MouseWheelDetails details;
        details.deltaX = deltaX;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        time += 20;
        window.getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, local, time,
                                           details);
        juce::ModifierKeys::currentModifiers = {};
    }

private:
    void send(juce::Point<float> local, juce::ModifierKeys buttons)
    {
        auto* peer = window.getPeer();
        jassert(peer != nullptr);
        // Events take their keyboard modifiers from the current ones, as the windowing system sets them.
        juce::ModifierKeys::currentModifiers = buttons;
        time += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, buttons,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& window;
    juce::int64 time = juce::Time::currentTimeMillis();
};

} // namespace quorvane::test

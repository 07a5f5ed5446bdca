#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane
{

// Escape for the editor's overlays: registered with the window's top-level component, it takes an Escape
// that nothing focused has used and asks for the overlay on top to close, so no click is needed first.
// With no overlay open the key goes on to the host. Message thread only.
class OverlayKeys : public juce::KeyListener
{
public:
    // closeTop closes the overlay on top and says whether there was one.
    explicit OverlayKeys(std::function<bool()> closeTop) : closeTopOverlay(std::move(closeTop)) {}
    ~OverlayKeys() override { attachTo(nullptr); }

    // Moves the listener to a new top-level component (null: none).
    void attachTo(juce::Component* topLevel);

    bool keyPressed(const juce::KeyPress& key, juce::Component*) override;

private:
    std::function<bool()> closeTopOverlay;
    juce::Component::SafePointer<juce::Component> host;

    JUCE_DECLARE_NON_COPYABLE(OverlayKeys)
};

} // namespace quorvane

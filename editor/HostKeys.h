#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane
{

// Hands the keyboard focus back to the host window when the editor took it, unless the user types
// into the focused component. The editor registers it with the desktop; its destructor unregisters.
// Message thread only.
class HostKeys : public juce::FocusChangeListener, public juce::MouseListener
{
public:
    explicit HostKeys(juce::Component& guardedEditor) : editor(&guardedEditor) {}
    ~HostKeys() override;

    // A text editor, or a component marked "qvnKeepKeys", or a child of one.
    static bool keepsKeys(const juce::Component* component);

    void returnFocusToHost();
    void globalFocusChanged(juce::Component* focused) override;
    // A click elsewhere in the editor ends typing in a text field.
    void mouseDown(const juce::MouseEvent& e) override;

    juce::Component* editor;

private:
    // The component is the editor, lies inside it or contains it.
    bool touchesEditor(const juce::Component* c) const;
};

} // namespace quorvane

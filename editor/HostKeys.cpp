/*
 * Listens to focus changes and mouse clicks across the desktop and passes the keyboard back to the
 * host's window, unless the focus is in a component that keepsKeys accepts. Focus on a component
 * unrelated to the editor is left alone. Both callbacks end in returnFocusToHost when they act.
 */
#include "HostKeys.h"

#include "platform/HostWindowFocus.h"

namespace quorvane
{

HostKeys::~HostKeys()
{
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener(this);
    desktop.removeGlobalMouseListener(this);
}

bool HostKeys::keepsKeys(const juce::Component* component)
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::TextEditor*>(c) != nullptr || c->getProperties().contains("qvnKeepKeys"))
            return true;
    return false;
}

bool HostKeys::touchesEditor(const juce::Component* c) const
{
    return c != nullptr && (c == editor || editor->isParentOf(c) || c->isParentOf(editor));
}

void HostKeys::returnFocusToHost()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); touchesEditor(focused))
        focused->giveAwayKeyboardFocus();
    // Without a peer the editor has no native window, so there is no parent window to find.
    if (auto* peer = editor->getPeer())
        platform::giveKeyboardFocusToParentWindow(peer->getNativeHandle());
}

void HostKeys::globalFocusChanged(juce::Component* focused)
{
    // No JUCE component has the focus, yet the editor's native window may still hold the keys.
    if (focused == nullptr)
    {
        returnFocusToHost();
        return;
    }
    if (!touchesEditor(focused) || keepsKeys(focused))
        return;
    returnFocusToHost();
}

void HostKeys::mouseDown(const juce::MouseEvent& e)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (!touchesEditor(focused) || !keepsKeys(focused))
        return;
    auto* clicked = e.eventComponent;
    // A click in the focused field or in a child of it must not end the typing.
    if (!touchesEditor(clicked) || clicked == focused || focused->isParentOf(clicked))
        return;
    returnFocusToHost();
}

} // namespace quorvane

/*
 * Opens the editor in a desktop window and checks who holds the keyboard focus after focus
 * requests and clicks. The window tests skip without a display, start with openWindow, and handle
 * messages before they read the focus, since focus changes and clicks take effect through the
 * message loop. A plain control must lose the focus again, while text fields and components under
 * the qvnKeepKeys property keep it. The last test asks HostKeys::keepsKeys directly and needs no
 * window.
 */
#include "EditorFixture.h"
#include "platform/HostWindowFocus.h"
#include "support/WindowClicks.h"

namespace quorvane::test
{
namespace
{

// The editor in a real window: focus changes and clicks arrive as the window system delivers them.
class HostKeysTest : public EditorTest
{
protected:
    // Waits up to 2 seconds for a native window that is showing, then 50 ms more so that messages
    // queued by the opening are handled before a test moves the focus.
    QuorvaneEditor& openWindow()
    {
        auto& e = open();
        e.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        e.setVisible(true);
        e.toFront(true);
        pumpMessagesUntil([&] { return e.getPeer() != nullptr && e.isShowing(); }, 2000);
        pumpMessagesFor(50);
        return e;
    }

    // Takes the focus and lets the desktop tell its listeners.
    static void focus(juce::Component& c)
    {
        c.setWantsKeyboardFocus(true);
        c.grabKeyboardFocus();
        pumpMessagesFor(50);
    }

    // The result is in the editor's coordinates, however deeply c is nested, to suit a WindowMouse
    // built on the editor.
    static juce::Point<float> centreIn(QuorvaneEditor& e, juce::Component& c)
    {
        return e.getLocalPoint(&c, c.getLocalBounds().getCentre()).toFloat();
    }
};

TEST_F(HostKeysTest, AFocusedControlGivesTheFocusBackAndTextFieldsKeepIt)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    auto& e = openWindow();

    // The 50 ms of message handling inside focus are enough for the button to have lost the focus
    // again by the next line.
    focus(e.undoButton);
    EXPECT_FALSE(e.undoButton.hasKeyboardFocus(false));

    juce::TextEditor field;
    field.setBounds(20, 20, 200, 30);
    e.content.addAndMakeVisible(field);
    focus(field);
    EXPECT_TRUE(field.hasKeyboardFocus(false));

    // The property sits on the parent while the child takes the focus, so a check of the focused
    // component alone would fail here.
    juce::Component marked, inner;
    marked.getProperties().set("qvnKeepKeys", true);
    marked.setBounds(20, 60, 200, 100);
    inner.setBounds(10, 10, 50, 50);
    marked.addAndMakeVisible(inner);
    e.content.addAndMakeVisible(marked);
    focus(inner);
    EXPECT_TRUE(inner.hasKeyboardFocus(false));
}

TEST_F(HostKeysTest, AClickElsewhereInTheEditorEndsTypingAndAClickInsideDoesNot)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    auto& e = openWindow();
    juce::TextEditor field;
    field.setBounds(20, 20, 200, 30);
    e.content.addAndMakeVisible(field);
    focus(field);
    ASSERT_TRUE(field.hasKeyboardFocus(false));

    WindowMouse mouse(e);
    mouse.click(centreIn(e, field));
    pumpMessagesFor(50);
    EXPECT_TRUE(field.hasKeyboardFocus(false));

    // Losing the focus is polled for up to 2 seconds; keeping it, above, can be judged only after
    // a fixed wait.
    mouse.click(centreIn(e, e.keyBox));
    EXPECT_TRUE(pumpMessagesUntil([&] { return !field.hasKeyboardFocus(false); }, 2000));
}

TEST_F(HostKeysTest, AnotherWindowsFocusIsLeftAlone)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    auto& e = openWindow();
    juce::Component other;
    other.setBounds(1100, 50, 100, 100);
    other.addToDesktop(0);
    other.setVisible(true);
    pumpMessagesFor(50);
    juce::TextButton button("elsewhere");
    button.setBounds(10, 10, 60, 30);
    other.addAndMakeVisible(button);
    other.toFront(true);
    pumpMessagesFor(50);
    focus(button);
    // Unless the button really has the focus here, the last check would prove nothing.
    ASSERT_TRUE(button.hasKeyboardFocus(false));
    // The focus changed to another window's component, and the desktop told the editor's guard.
    e.hostKeys->globalFocusChanged(&button);
    e.hostKeys->returnFocusToHost();
    pumpMessagesFor(50);
    EXPECT_TRUE(button.hasKeyboardFocus(false));
}

TEST(HostKeys, KeepsKeysForTextFieldsAndMarkedComponentsAndTheirChildren)
{
    // Adding children without showing them is enough, because the answer depends on the chain of
    // parents.
    juce::Component plain, marked, child, grandchild;
    juce::TextEditor field;
    juce::Label insideField;
    marked.getProperties().set("qvnKeepKeys", false); // only the presence counts
    marked.addChildComponent(child);
    child.addChildComponent(grandchild);
    field.addChildComponent(insideField);
    EXPECT_FALSE(HostKeys::keepsKeys(nullptr));
    EXPECT_FALSE(HostKeys::keepsKeys(&plain));
    EXPECT_TRUE(HostKeys::keepsKeys(&marked));
    EXPECT_TRUE(HostKeys::keepsKeys(&grandchild));
    EXPECT_TRUE(HostKeys::keepsKeys(&field));
    EXPECT_TRUE(HostKeys::keepsKeys(&insideField));
    EXPECT_FALSE(platform::giveKeyboardFocusToParentWindow(nullptr));
}

} // namespace
} // namespace quorvane::test

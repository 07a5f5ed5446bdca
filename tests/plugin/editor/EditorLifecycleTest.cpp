/*
 * Follows the editor from opening to destruction and checks what it leaves behind: usage events,
 * the queue file, child components and open menus. Destroying it is done with editor.reset(),
 * after which the tests read the usage state or pump messages to let late callbacks arrive. The
 * window tests need a display, and some pass simply by reaching their end without a crash.
 */
#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

juce::File queueFile()
{
    return settings::settingsFile().getSiblingFile("usage-queue.json");
}

TEST_F(EditorTest, OpeningRecordsTheHostAndClosingTheSeconds)
{
    open();
    EXPECT_EQ(events()[0], juce::String("open:") + juce::PluginHostType().getHostDescription());
    editor.reset();
    // The detail is the time open in whole seconds, 0 here. No consent is stored, and the events
    // are still in memory after closing.
    EXPECT_EQ(events().joinIntoString(",").fromLastOccurrenceOf(",", false, false), "close:0");
}

TEST_F(EditorTest, ClosingWithConsentSavesTheWaitingEventsAndRestoresThemOnOpening)
{
    settings::set("usage_ok", "1");
    open();
    editor.reset();
    ASSERT_TRUE(queueFile().existsAsFile());
    EXPECT_TRUE(queueFile().loadFileAsString().contains("close"));
    // With consent, closing moves the events from memory to the file; opening again moves them
    // back and removes the file, so they exist in one place at a time.
    EXPECT_TRUE(usage::state().queue.empty());

    open();
    EXPECT_FALSE(queueFile().existsAsFile());
    EXPECT_TRUE(events().contains("close:0"));
}

TEST_F(EditorTest, ClosingWithoutConsentLeavesTheQueueFileAlone)
{
    for (const char* consent : {"", "0"})
    {
        SCOPED_TRACE(consent);
        // This wipes the settings as well, so the tour flag has to be written again and the second
        // pass starts without leftovers.
        settings::settingsFile().getParentDirectory().deleteRecursively();
        settings::set("tour_done", "1");
        usage::releaseState();
        // The first pass stores no answer at all; the second stores a refusal.
        if (*consent != 0)
            settings::set("usage_ok", consent);
        open();
        editor.reset();
        EXPECT_FALSE(queueFile().exists());
    }
}

TEST_F(EditorTest, TeardownLeavesNoListenerOrLookAndFeelBehind)
{
    auto& e = open();
    // Everything optional is opened first, so that the teardown has panels, the legend and the
    // tour to take down.
    e.toggleVideoPanel(true);
    e.toggleMixPanel(true);
    e.toggleMoveLegend();
    e.startTour(true);
    untilNextSecond();
    // A SafePointer turns null when its component is deleted, which a plain pointer could not
    // show.
    juce::Component::SafePointer<juce::Component> panel(e.videoPanel.get()), bar(e.presetBar.get()),
        vocal(e.vocalView.get());
    editor.reset();
    EXPECT_EQ(panel, nullptr);
    EXPECT_EQ(bar, nullptr);
    EXPECT_EQ(vocal, nullptr);
    // A focus change and a click after the editor is gone reach no stale listener.
    juce::Component other;
    other.setWantsKeyboardFocus(true);
    other.grabKeyboardFocus();
    pumpMessagesFor(10);
    SUCCEED();
}

TEST_F(EditorTest, TwoEditorsOfOneProcessShareTheThemeAndKeepTheirOwnState)
{
    auto& first = open();
    QuorvaneProcessor other;
    // The scale is set before the editor is built, because the editor takes its size from it: 1080
    // * 1.3 = 1404.
    other.setUiScale(1.3f);
    QuorvaneEditor second(other);
    EXPECT_EQ(second.getWidth(), 1404);
    EXPECT_EQ(first.getWidth(), 1080);
    second.themeMenuResult(10);
    // The theme is global, but the first editor only notices the other's change on its own tick.
    first.timerCallback();
    EXPECT_EQ(first.content.seenThemeChange, second.content.seenThemeChange);
}

// The editor as a real window on the display that the tests run under (Xvfb in CI).
TEST_F(EditorTest, WindowOpensResizesAndClosesWithItsMenusOpen)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    auto& e = open();
    e.addToDesktop(juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable);
    e.setVisible(true);
    ASSERT_NE(e.getPeer(), nullptr);
    pumpMessagesFor(50);

    // 810 / 1080 and 645 / 860 are both 0.75, hence the 75% on the button.
    e.setSize(810, 645);
    pumpMessagesFor(20);
    EXPECT_EQ(e.sizeButton.getButtonText(), "75%");
    EXPECT_EQ(e.getPeer()->getBounds().getWidth(), 810);

    e.showThemeMenu();
    e.showSizeMenu();
    pumpMessagesFor(50);
    juce::PopupMenu::dismissAllActiveMenus();
    e.showThemeMenu();
    e.keyBox.pickButton.triggerClick();
    pumpMessagesFor(30);

    editor.reset(); // with the theme menu still open
    pumpMessagesFor(200);
    SUCCEED();
}

TEST_F(EditorTest, MenuResultsAfterTheEditorClosedChangeNothing)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";

    auto& e = open();
    e.addToDesktop(0);
    e.setVisible(true);
    e.showSizeMenu();
    pumpMessagesFor(30);
    const int themes = themeChangeCount;
    editor.reset();
    // Dismissed only after the editor is gone, so the menu's result arrives during the pumping
    // below with no editor to receive it.
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor(100);
    EXPECT_EQ(themeChangeCount, themes);
}

} // namespace
} // namespace quorvane::test

/*
 * Drives the editor's buttons, tabs, menus and attached controls by calling their handlers
 * directly, with no window. Cube clicks take effect at the next timerCallback(), after which the
 * processor's snapshot shows the new cube and history length. Tabs and attached controls are
 * checked through the processor's parameters, panels through the editor's owning pointers, and
 * menu picks through the theme globals and usage consent. Many tests also read the usage queue,
 * whose first entry is the "open" event from opening the editor, to see which actions are
 * recorded.
 */
#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

// Counts the host notifications of one parameter.
struct ParameterChanges : juce::AudioProcessorListener
{
    explicit ParameterChanges(int index) : watched(index) {}
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        count += index == watched ? 1 : 0;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    int watched;
    int count = 0;
};

// The id must name an existing parameter, since the lookup's result is dereferenced unchecked.
int parameterIndex(QuorvaneProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getParameter(id)->getParameterIndex();
}

TEST_F(EditorTest, CubeButtonsPushOneCommandPerClickEvenBetweenTicks)
{
    auto& e = open();
    e.shuffleButton.onClick();
    e.timerCallback();
    ASSERT_EQ(snapshot().historyLength, 12);

    // Three clicks before a single tick must each count: 12 twists become 9. A mere "undo pressed"
    // flag would leave 11.
    for (int i = 0; i < 3; ++i)
        e.undoButton.onClick();
    e.timerCallback();
    EXPECT_EQ(snapshot().historyLength, 9);

    e.solveButton.onClick();
    e.timerCallback();
    EXPECT_EQ(snapshot().historyLength, 0);
    EXPECT_EQ(snapshot().cube, CubeState());

    // Shuffle is recorded as QUORVANE, and the three undo clicks leave no event.
    EXPECT_EQ(events().joinIntoString(","), juce::String("open:") +
                                                juce::PluginHostType().getHostDescription() +
                                                ",click:QUORVANE,click:SOLVE");
}

TEST_F(EditorTest, DailyPushesTheSameFifteenTwistsForTheSameDate)
{
    auto& e = open();
    e.dailyButton.onClick();
    e.timerCallback();
    const auto first = snapshot();
    EXPECT_EQ(first.historyLength, 15);
    EXPECT_TRUE(events().contains("click:DAILY"));

    // Solving first gives the second daily the same starting cube as the first. Both clicks wait
    // for one tick, so this also relies on commands being carried out in click order.
    e.solveButton.onClick();
    e.dailyButton.onClick();
    e.timerCallback();
    EXPECT_EQ(snapshot().cube, first.cube);
}

TEST_F(EditorTest, DailySeedIsTheLocalDateAsDigits)
{
    // juce::Time counts months from 0, so month 0, day 5 of 2024 gives 2024 * 10000 + 1 * 100 + 5
    // = 20240105. The next two cases sit on either side of a local midnight at the year's end.
    EXPECT_EQ(QuorvaneEditor::dailySeed(juce::Time(2024, 0, 5, 0, 0, 0, 0, true)), 20240105);
    EXPECT_EQ(QuorvaneEditor::dailySeed(juce::Time(2024, 11, 31, 23, 59, 59, 999, true)), 20241231);
    EXPECT_EQ(QuorvaneEditor::dailySeed(juce::Time(2025, 0, 1, 0, 0, 0, 0, true)), 20250101);
}

TEST_F(EditorTest, TabsSetTheFxModeWithHostNotification)
{
    auto& e = open();
    ParameterChanges changes(parameterIndex(*h.processor, "fxMode"));
    h.processor->addListener(&changes);

    setParameter("fxMode", 4);
    // Mode 4 is the one the BEAT FX tab must return to after the vocal page, so a tab that simply
    // chose mode 0 would fail.
    e.timerCallback();
    // Taken after the parameter is set to 4, so that only notifications from the tab click can
    // raise the count.
    const int before = changes.count;
    e.vocalsTab.onClick();
    EXPECT_EQ(h.get("fxMode"), 7.0f);
    EXPECT_TRUE(e.vocalMode);
    EXPECT_GT(changes.count, before);

    e.beatFxTab.onClick();
    EXPECT_EQ(h.get("fxMode"), 4.0f);
    EXPECT_FALSE(e.vocalMode);
    EXPECT_TRUE(events().joinIntoString(",").indexOf("click:") < 0); // the tabs record nothing
    // The listener lives on this test's stack while the processor belongs to the fixture, so it
    // has to be removed before the test returns.
    h.processor->removeListener(&changes);
}

TEST_F(EditorTest, ControlsAreAttachedToTheirParameters)
{
    auto& e = open();
    EXPECT_EQ(e.modeBox.getNumItems(), 9);
    EXPECT_EQ(e.modeBox.getItemText(0), "STUDIO FX");
    EXPECT_EQ(e.modeBox.getItemText(8), "MORE FX");
    EXPECT_EQ(e.rateBox.getItemText(2), "1/16");

    // Item ids are one above the parameter's value, as a JUCE combo box uses id 0 for no
    // selection: id 4 writes 3, and further down a value of 6 selects id 7.
    e.modeBox.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(h.get("fxMode"), 3.0f);
    e.rateBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(h.get("seqRate"), 2.0f);
    e.intensitySlider.setValue(80.0, juce::sendNotificationSync);
    EXPECT_EQ(h.get("intensity"), 80.0f);
    e.hissSlider.setValue(0.0, juce::sendNotificationSync);
    EXPECT_EQ(h.get("hiss"), 0.0f);
    e.outSlider.setValue(-6.0, juce::sendNotificationSync);
    EXPECT_EQ(h.get("out"), -6.0f);
    e.mixSlider.setValue(40.0, juce::sendNotificationSync);
    EXPECT_EQ(h.get("mix"), 40.0f);

    EXPECT_TRUE(e.runButton.getClickingTogglesState());
    // A click does not flip this button by itself, yet its toggle state is still tied to "dry", as
    // the lines below show.
    EXPECT_FALSE(e.abButton.getClickingTogglesState());
    e.runButton.setToggleState(true, juce::sendNotification);
    EXPECT_EQ(h.get("seqRun"), 1.0f);
    e.abButton.setToggleState(true, juce::sendNotification);
    EXPECT_EQ(h.get("dry"), 1.0f);

    setParameter("fxMode", 6);
    EXPECT_EQ(e.modeBox.getSelectedId(), 7);
}

TEST_F(EditorTest, PanelsOpenOverTheCanvasAndASecondClickClosesThem)
{
    auto& e = open();
    e.videoButton.onClick();
    ASSERT_NE(e.videoPanel, nullptr);
    EXPECT_EQ(e.videoPanel->getParentComponent(), &e.content);
    EXPECT_EQ(e.videoPanel->getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_TRUE(e.videoPanel->isVisible());
    // JUCE paints children in order, so the last child is the one on top.
    EXPECT_EQ(e.content.getChildren().getLast(), e.videoPanel.get());
    e.videoButton.onClick();
    EXPECT_EQ(e.videoPanel, nullptr);
    e.videoButton.onClick();
    EXPECT_NE(e.videoPanel, nullptr);

    e.mixButton.onClick();
    ASSERT_NE(e.mixPanel, nullptr);
    EXPECT_EQ(e.mixPanel->getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    e.mixButton.onClick();
    EXPECT_EQ(e.mixPanel, nullptr);

    // The vocal view's MIX RACK pill acts as the MIX button.
    e.vocalView->onMixRack();
    EXPECT_NE(e.mixPanel, nullptr);

    // Only openings are recorded: three video clicks (open, close, open) give two events, and so
    // do the two MIX clicks plus the pill. The cut at the first comma removes the "open" event.
    EXPECT_EQ(events().joinIntoString(",").fromFirstOccurrenceOf(",", false, false),
              "click:MAKE A VIDEO,click:MAKE A VIDEO,click:MIX,click:MIX");
}

TEST_F(EditorTest, LettersButtonOpensTheLegendCentredOnTheCube)
{
    auto& e = open();
    e.lettersButton.onClick();
    ASSERT_NE(e.moveLegend, nullptr);
    // The cube view's centre is (310, 330), and 90 + 440 / 2 and 150 + 360 / 2 land on it. With a
    // twist to show, the legend is 44 taller and starts 22 higher, at 128, which keeps the centre.
    EXPECT_EQ(e.moveLegend->getBounds(), juce::Rectangle<int>(90, 150, 440, 360));
    EXPECT_EQ(e.moveLegend->twist, "");
    e.lettersButton.onClick();
    EXPECT_EQ(e.moveLegend, nullptr);

    e.shuffleButton.onClick();
    e.timerCallback();
    e.lettersButton.onClick();
    ASSERT_NE(e.moveLegend, nullptr);
    EXPECT_EQ(e.moveLegend->twist, e.twistLabel.getText());
    EXPECT_EQ(e.moveLegend->getBounds(), juce::Rectangle<int>(90, 128, 440, 404));

    e.setVocalMode(true);
    EXPECT_EQ(e.moveLegend, nullptr);
}

TEST_F(EditorTest, ThemeMenuTicksTheThemeInForceAndTheConsentOnlyWhenGiven)
{
    auto& e = open();
    const auto ticked = [&]
    {
        const auto menu = e.buildThemeMenu();
        juce::StringArray out;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isTicked)
                out.add(juce::String(it.getItem().itemID));
        return out.joinIntoString(",");
    };
    {
        const auto menu = e.buildThemeMenu();
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (!it.getItem().isSeparator)
                names.add(juce::String(it.getItem().itemID) + "=" + it.getItem().text);
        // The 17 themes and the consent item, with separators left out. Theme ids are the theme's
        // index plus one.
        EXPECT_EQ(names.size(), 18);
        EXPECT_EQ(names[0], "1=ARCADE");
        EXPECT_EQ(names[16], "17=CHRISTMAS");
        EXPECT_EQ(names[17], "1000=Share anonymous usage stats");
    }
    // A ticked consent item would add 1000 to this list.
    EXPECT_EQ(ticked(), "1");

    e.themeMenuResult(8);
    EXPECT_EQ(currentThemeIndex, 7);
    // The canvas has caught up within the call itself, with no timer tick in between.
    EXPECT_EQ(e.content.seenThemeChange, themeChangeCount);
    EXPECT_TRUE(events().contains("theme:GOLDEN BEACH"));
    EXPECT_EQ(ticked(), "8");

    const int count = themeChangeCount;
    e.themeMenuResult(8); // the theme in force is applied and recorded again
    EXPECT_EQ(themeChangeCount, count + 1);
    int recorded = 0;
    for (const auto& event : events())
        recorded += event == "theme:GOLDEN BEACH" ? 1 : 0;
    EXPECT_EQ(recorded, 2);

    // JUCE reports 0 for a menu dismissed without a choice, so this must not apply a theme.
    e.themeMenuResult(0);
    EXPECT_EQ(themeChangeCount, count + 1);
}

TEST_F(EditorTest, UsageStatsItemSwitchesConsentAndRemovesTheConsentBar)
{
    auto& e = open();
    // The consent bar is expected once the once-a-second check has run, so the ticks go on until
    // then.
    untilNextSecond();
    ASSERT_NE(e.consentBar, nullptr);
    EXPECT_EQ(usage::consent(), -1);

    // The same menu item works as a switch: from undecided (-1) to 1, then from 1 to 0.
    e.themeMenuResult(1000);
    EXPECT_EQ(usage::consent(), 1);
    EXPECT_EQ(e.consentBar, nullptr);

    e.themeMenuResult(1000);
    EXPECT_EQ(usage::consent(), 0);
}

} // namespace
} // namespace quorvane::test

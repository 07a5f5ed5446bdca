/*
 * Opens, closes and stacks the overlays of one editor by calling their callbacks directly, and
 * checks who deletes them and when. A closing call is only queued by the overlay and runs on a
 * later turn of the message loop, so the tests look at the pointers both before and after pumping
 * messages. Several tests destroy the editor while such calls or the tour's delayed start are
 * still due.
 */
#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

TEST_F(EditorTest, AnOverlayAskingToCloseIsDeletedOnALaterTurn)
{
    auto& e = open();
    e.startTour(true); // before the video panel, which it would close
    e.toggleVideoPanel(true);
    e.toggleMixPanel(true);
    e.toggleMoveLegend();

    // Each callback here belongs to the overlay being closed. Deleting the overlay inside the call
    // would destroy the object whose code is still running, so all four pointers must still be set
    // afterwards.
    e.videoPanel->closeButton.onClick();
    e.mixPanel->closeButton.onClick();
    e.moveLegend->onClose();
    e.tour->skipButton.onClick();
    EXPECT_NE(e.videoPanel, nullptr);
    EXPECT_NE(e.mixPanel, nullptr);
    EXPECT_NE(e.moveLegend, nullptr);
    EXPECT_NE(e.tour, nullptr);
    // Skipping already counts as having done the tour, and the setting is stored before the tour
    // itself is removed.
    EXPECT_EQ(settings::get("tour_done", "").toString(), "1");

    EXPECT_TRUE(
        pumpMessagesUntil([&] { return !e.videoPanel && !e.mixPanel && !e.moveLegend && !e.tour; }, 1000));
}

// A first-run editor starts the tour after 600 ms; one closed before that leaves no timer behind (the leak
// detection of the address sanitizer pass sees one that outlives the editor).
TEST_F(EditorTest, TheTourStartsAfterADelayUnlessTheEditorClosesFirst)
{
    settings::set("tour_done", "0");
    open();
    editor.reset();
    pumpMessagesFor(700);

    auto& e = open();
    // The 700 ms pumped above belong to the first editor; this one counts its own delay from its
    // opening.
    EXPECT_EQ(e.tour, nullptr);
    EXPECT_TRUE(pumpMessagesUntil([&] { return e.tour != nullptr; }, 2000));
}

TEST_F(EditorTest, ASecondCloseRequestFindsNothingToDelete)
{
    auto& e = open();
    e.toggleMoveLegend();
    e.moveLegend->onClose();
    // Both requests are queued before either runs, so the second finds the pointer already
    // cleared.
    e.moveLegend->onClose();
    pumpMessagesFor(20);
    EXPECT_EQ(e.moveLegend, nullptr);

    // LETTERS? while a closing call waits deletes the legend at once; the call then does nothing.
    e.toggleMoveLegend();
    e.moveLegend->onClose();
    e.lettersButton.onClick();
    EXPECT_EQ(e.moveLegend, nullptr);
    // The closing call still waiting is not tied to the legend that made it: it closes whichever
    // is open when it runs, here the new one.
    e.lettersButton.onClick();
    ASSERT_NE(e.moveLegend, nullptr);
    pumpMessagesFor(20);
    EXPECT_EQ(e.moveLegend, nullptr);
}

TEST_F(EditorTest, ClosingCallsThatRunAfterTheEditorIsGoneDoNothing)
{
    auto& e = open();
    untilNextSecond();
    ASSERT_NE(e.consentBar, nullptr);
    e.toggleVideoPanel(true);
    e.toggleMixPanel(true);
    e.toggleMoveLegend();
    e.videoPanel->onClose();
    e.mixPanel->onClose();
    e.moveLegend->onClose();
    e.consentBar->noThanks.onClick();
    // Four closing calls are still queued at this point and run in the pump below, with no editor
    // left.
    editor.reset();
    pumpMessagesFor(30);
    EXPECT_EQ(usage::consent(), 0);
}

TEST_F(EditorTest, OpeningAPanelAgainReplacesTheOldOne)
{
    auto& e = open();
    e.toggleVideoPanel(true);
    // A SafePointer turns null when its component is deleted. Comparing raw addresses could
    // mislead, because the new panel may be placed where the old one was.
    juce::Component::SafePointer<juce::Component> first(e.videoPanel.get());
    e.toggleVideoPanel(true);
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(e.videoPanel, nullptr);
    int panels = 0;
    for (auto* child : e.content.getChildren())
        panels += dynamic_cast<VideoPanel*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(panels, 1);
}

TEST_F(EditorTest, TourReplacesTheVideoPanelButNotTheMixPanel)
{
    auto& e = open();
    e.toggleVideoPanel(true);
    e.toggleMixPanel(true);
    e.tourButton.onClick();
    ASSERT_NE(e.tour, nullptr);
    EXPECT_EQ(e.videoPanel, nullptr);
    EXPECT_NE(e.mixPanel, nullptr);
    EXPECT_EQ(e.tour->getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    // JUCE paints the last child in front, so the tour lies over the mix panel that stays open.
    EXPECT_EQ(e.content.getChildren().getLast(), e.tour.get());

    auto* shown = e.tour.get();
    e.tourButton.onClick(); // a tour already shows
    EXPECT_EQ(e.tour.get(), shown);

    // Ending the tour also drops the theme demo's timer; one that was never started is enough to
    // see that.
    e.themeDemoTimer = std::make_unique<FnTimer>();
    e.startTour(false);
    EXPECT_EQ(e.tour, nullptr);
    EXPECT_EQ(e.themeDemoTimer, nullptr);
}

TEST_F(EditorTest, TourStartsByItselfUntilItHasBeenDone)
{
    // Without the file no tour_done is stored, as on a first run.
    settings::settingsFile().deleteFile();
    auto& e = open();
    EXPECT_EQ(e.tour, nullptr);
    EXPECT_TRUE(pumpMessagesUntil([&] { return e.tour != nullptr; }, 2000));
    editor.reset();

    settings::set("tour_done", "1");
    auto& again = open();
    pumpMessagesFor(700);
    EXPECT_EQ(again.tour, nullptr);
}

TEST_F(EditorTest, TourDueAfterTheEditorClosedStartsNothing)
{
    settings::settingsFile().deleteFile();
    open();
    editor.reset();
    pumpMessagesFor(700);
    SUCCEED();
}

TEST_F(EditorTest, OverlaysFollowTheWindowSize)
{
    auto& e = open();
    e.toggleVideoPanel(true);
    e.startTour(true);
    untilNextSecond();
    // This is scale 1.3, yet the overlay's bounds stay 1080 x 860: overlays are children of the
    // content, which keeps its size and is scaled by a transform.
    e.setSize(1404, 1118);
    EXPECT_EQ(e.videoPanel, nullptr); // the tour closed it
    EXPECT_EQ(e.tour->getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    e.startTour(false);
    untilNextSecond();
    ASSERT_NE(e.consentBar, nullptr);
    e.setSize(810, 645);
    EXPECT_EQ(e.consentBar->getBounds(), juce::Rectangle<int>(130, 792, 820, 54));
}

TEST_F(EditorTest, OverlaysOpenAndCloseInQuickSuccessionWithTheEditor)
{
    for (int round = 0; round < 4; ++round)
    {
        auto& e = open();
        e.toggleVideoPanel(true);
        e.videoPanel->onClose();
        e.toggleMixPanel(true);
        e.toggleMoveLegend();
        e.moveLegend->onClose();
        e.startTour(true);
        e.tour->finish();
        e.toggleVideoPanel(true);
        e.toggleMixPanel(false);
        e.toggleMixPanel(true);
        e.mixPanel->onClose();
        // Rounds 0 and 2 let waiting calls run while the editor lives; rounds 1 and 3 destroy it
        // with them still queued.
        if (round % 2 == 0)
            pumpMessagesFor(5);
        editor.reset();
    }
    pumpMessagesFor(20);
    SUCCEED();
}

} // namespace
} // namespace quorvane::test

#include "EditorFixture.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "support/WindowClicks.h"

namespace quorvane::test
{
namespace
{

class TourTest : public EditorTest
{
protected:
    TourOverlay& startTour(QuorvaneEditor& e)
    {
        e.startTour(true);
        EXPECT_NE(e.tour, nullptr);
        pumpMessagesUntil([&] { return e.tour != nullptr && e.tour->currentStep == 0; }, 1000);
        return *e.tour;
    }

    static juce::Rectangle<int> bounds(const juce::Component& c) { return c.getBounds(); }
};

TEST_F(TourTest, TheFirstStepIsACentredWelcomeWithoutABackButton)
{
    auto& e = open();
    auto& tour = startTour(e);
    EXPECT_EQ(tour.getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_TRUE(tour.highlightArea().isEmpty());
    EXPECT_FLOAT_EQ(tour.cardBounds.getX(), 310.0f);
    EXPECT_FLOAT_EQ(tour.cardBounds.getWidth(), 460.0f);
    EXPECT_FALSE(tour.backButton.isVisible());
    EXPECT_EQ(tour.nextButton.getButtonText(), "START THE TOUR");
    EXPECT_EQ(tour.nextButton.getX(), 556);
    EXPECT_EQ(tour.nextButton.getWidth(), 190);
    EXPECT_EQ(tour.skipButton.getX(), 334);
    EXPECT_EQ(tour.skipButton.getWidth(), 120);
    EXPECT_EQ(tour.skipButton.getHeight(), 40);
    EXPECT_TRUE(tour.skipButton.isVisible());
    ASSERT_EQ(tour.steps.size(), 13u);
    EXPECT_EQ(tour.steps[8].text.substring(0, 15), "2,572 presets. ");

    juce::Image image(juce::Image::ARGB, 1080, 860, true);
    {
        juce::Graphics g(image);
        tour.paint(g);
    }
    saveArtefact(image, "tour-step-0.png");
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 189); // the dimmed canvas
}

TEST_F(TourTest, StepsPlaceTheirCardBesideTheTargetAndTheLastOneSaysDone)
{
    auto& e = open();
    auto& tour = startTour(e);
    tour.goToStep(1);
    const auto cube = e.cubeView.getBounds();
    EXPECT_EQ(tour.highlightArea(), juce::Rectangle<int>(cube.getX() + 30, cube.getY() + 20,
                                                         cube.getWidth() - 60, cube.getHeight() - 40)
                                        .expanded(8));
    EXPECT_FLOAT_EQ(tour.cardBounds.getX(), 600.0f);
    EXPECT_FLOAT_EQ(tour.cardBounds.getWidth(), 400.0f);
    EXPECT_TRUE(tour.backButton.isVisible());
    EXPECT_EQ(tour.nextButton.getButtonText(), "NEXT");
    EXPECT_EQ(tour.nextButton.getWidth(), 110);
    EXPECT_EQ(tour.backButton.getWidth(), 90);

    tour.goToStep(99);
    EXPECT_EQ(tour.currentStep, 12);
    EXPECT_EQ(tour.nextButton.getButtonText(), "DONE");
    EXPECT_FALSE(tour.skipButton.isVisible());
    EXPECT_EQ(tour.highlightArea(), e.tourButton.getBounds().expanded(8));
    tour.goToStep(-4);
    EXPECT_EQ(tour.currentStep, 0);

    juce::Image image(juce::Image::ARGB, 1080, 860, true);
    tour.goToStep(6);
    {
        juce::Graphics g(image);
        tour.paint(g);
    }
    saveArtefact(image, "tour-step-6.png");
    // The target's hole stays clear.
    const auto centre = e.litMeters.getBounds().getCentre();
    EXPECT_EQ(image.getPixelAt(centre.x, centre.y).getAlpha(), 0);
}

TEST_F(TourTest, DoneSkipAndEscapeMarkTheTourDone)
{
    auto& e = open();
    for (int way = 0; way < 3; ++way)
    {
        settings::set("tour_done", "0");
        auto& tour = startTour(e);
        if (way == 0)
        {
            tour.goToStep(12);
            tour.nextButton.triggerClick();
        }
        else if (way == 1)
            tour.skipButton.triggerClick();
        else
            EXPECT_TRUE(tour.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        pumpMessagesUntil([&] { return e.tour == nullptr; }, 1000);
        EXPECT_EQ(e.tour, nullptr) << way;
        EXPECT_EQ(settings::get("tour_done", "").toString(), "1") << way;
    }
}

TEST_F(TourTest, KeysMoveBetweenStepsOnlyWithoutModifiers)
{
    auto& e = open();
    auto& tour = startTour(e);
    EXPECT_FALSE(tour.keyPressed(juce::KeyPress(juce::KeyPress::leftKey))); // nowhere to go back to
    EXPECT_TRUE(tour.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    pumpMessagesFor(20); // NEXT's click arrives asynchronously
    EXPECT_EQ(tour.currentStep, 1);
    EXPECT_TRUE(tour.keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
    EXPECT_EQ(tour.currentStep, 0);
    for (auto mod : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                     juce::ModifierKeys::altModifier})
        EXPECT_FALSE(tour.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys(mod), 0)));
    EXPECT_FALSE(tour.keyPressed(juce::KeyPress('a')));
    EXPECT_NE(e.tour, nullptr);
}

// Neither the overlay nor its buttons take the focus, so keys reach the window with nothing focused.
TEST_F(TourTest, KeysSentToTheWindowReachTheTour)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    auto& e = open();
    e.addToDesktop(0);
    e.setVisible(true);
    pumpMessagesUntil([&] { return e.getPeer() != nullptr; }, 2000);
    auto& tour = startTour(e);
    ASSERT_EQ(juce::Component::getCurrentlyFocusedComponent(), nullptr);

    e.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::rightKey));
    pumpMessagesFor(30);
    EXPECT_EQ(tour.currentStep, 1);
    e.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpMessagesUntil([&] { return e.tour == nullptr; }, 1000);
    EXPECT_EQ(e.tour, nullptr);
    EXPECT_EQ(settings::get("tour_done", "").toString(), "1");
}

TEST_F(TourTest, TheHighlightedControlTakesNoClicks)
{
    if (!hasDisplay())
        GTEST_SKIP() << "no display";
    auto& e = open();
    e.addToDesktop(0);
    e.setVisible(true);
    pumpMessagesUntil([&] { return e.getPeer() != nullptr; }, 2000);
    auto& tour = startTour(e);
    tour.goToStep(4); // A/B DRY
    const float scale = (float)e.getWidth() / 1080.0f;
    WindowMouse(e).click(e.abButton.getBounds().getCentre().toFloat() * scale);
    pumpMessagesFor(50);
    EXPECT_EQ(h.get("dry"), 0.0f);
    EXPECT_EQ(tour.currentStep, 4);
}

TEST_F(TourTest, ThemesStepShowsEveryThemeAndLeavingRestoresTheStartingOne)
{
    applyThemePalette(3);
    auto& e = open();
    auto& tour = startTour(e);
    tour.goToStep(11);
    ASSERT_NE(e.themeDemoTimer, nullptr);
    EXPECT_EQ(e.themeDemoTimer->getTimerInterval(), 1100);
    for (int expected : {4, 5, 6, 7})
    {
        e.themeDemoTick();
        EXPECT_EQ(currentThemeIndex, expected);
    }
    tour.goToStep(12);
    EXPECT_EQ(currentThemeIndex, 3);
    EXPECT_EQ(e.themeDemoTimer, nullptr);

    // A theme picked during the demonstration stays.
    tour.goToStep(11);
    e.themeDemoTick();
    e.themeMenuResult(10);
    const int picked = currentThemeIndex;
    e.themeDemoTick();
    EXPECT_EQ(e.themeDemoTimer, nullptr);
    EXPECT_EQ(currentThemeIndex, picked);
    tour.goToStep(10);
    EXPECT_EQ(currentThemeIndex, picked);
}

TEST_F(TourTest, ClosingTheEditorOnTheThemesStepRestoresTheStartingTheme)
{
    applyThemePalette(2);
    auto& e = open();
    auto& tour = startTour(e);
    tour.goToStep(11);
    e.themeDemoTick();
    e.themeDemoTick();
    ASSERT_EQ(currentThemeIndex, 4);
    editor.reset();
    pumpMessagesFor(20);
    EXPECT_EQ(currentThemeIndex, 2);
}

TEST_F(TourTest, HiddenTargetsGiveTheCentredCardAndLongTitlesShrink)
{
    auto& e = open();
    auto& tour = startTour(e);
    for (auto* b : {&e.undoButton, &e.shuffleButton, &e.solveButton, &e.dailyButton})
        b->setVisible(false);
    tour.goToStep(3);
    EXPECT_TRUE(tour.highlightArea().isEmpty());
    EXPECT_FLOAT_EQ(tour.cardBounds.getX(), 310.0f);
    EXPECT_FLOAT_EQ(tour.cardBounds.getWidth(), 460.0f);

    // A single hidden control still gives its bounds.
    e.abButton.setVisible(false);
    tour.goToStep(4);
    EXPECT_EQ(tour.highlightArea(), e.abButton.getBounds().expanded(8));

    tour.steps[4].title = juce::String::repeatedString("WIDE TITLE ", 12);
    juce::Image image(juce::Image::ARGB, 1080, 860, true);
    juce::Graphics g(image);
    tour.paint(g); // draws at 13 units with an ellipsis, never below
    saveArtefact(image, "tour-long-title.png");
}

} // namespace
} // namespace quorvane::test

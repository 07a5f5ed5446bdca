#include "plugin/editor/EditorFixture.h"
#include "presets/ui/PresetBar.h"
#include "support/PaintedText.h"
#include "support/WindowDriver.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"
#include "visuals/ThemeTooltipLook.h"

// What a first-time user meets in the editor's window: tooltips, Escape on the overlays, drags under the
// twist name and a window size that fits the screen. Driven through the window's peer only.
namespace quorvane::test
{
namespace
{

// Colours read back from pixels, within rounding.
bool near(juce::Colour a, juce::Colour b)
{
    const auto close = [](juce::uint8 x, juce::uint8 y) { return std::abs((int)x - (int)y) <= 3; };
    return close(a.getRed(), b.getRed()) && close(a.getGreen(), b.getGreen()) &&
           close(a.getBlue(), b.getBlue()) && close(a.getAlpha(), b.getAlpha());
}

class FirstUseWindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        EditorTest::SetUp();
        pointerBefore = juce::Desktop::getMousePosition();
    }

    // The display is shared with the tests that run after these: the pointer goes back where it was.
    void TearDown() override
    {
        driver.reset();
        EditorTest::TearDown();
        if (hasDisplay())
            juce::Desktop::setMousePosition(pointerBefore);
    }

    // The pointer resting on a point of a component: the display's pointer and the window's events.
    void rest(juce::Component& target, juce::Point<int> local)
    {
        const auto screen = target.localPointToGlobal(local);
        juce::Desktop::setMousePosition(screen);
        pumpMessagesUntil([screen] { return juce::Desktop::getMousePosition() == screen; }, 1000);
        driver->hover(target, local);
    }

    QuorvaneEditor& openWindow()
    {
        auto& e = open();
        e.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        e.setVisible(true);
        e.toFront(true);
        pumpMessagesUntil([&] { return e.getPeer() != nullptr && e.isShowing(); }, 2000);
        pumpMessagesUntil([] { return juce::Process::isForegroundProcess(); }, 2000);
        pumpMessagesFor(20);
        driver = std::make_unique<WindowDriver>(e);
        return e;
    }

    std::unique_ptr<WindowDriver> driver;
    juce::Point<int> pointerBefore;
};

TEST_F(FirstUseWindowTest, HoverShowsTheTooltipInTheThemesColoursAndFont)
{
    auto& e = openWindow();
    // The tooltip window comes with the pointer over the editor and goes with it.
    EXPECT_EQ(e.tooltipWindow, nullptr);
    rest(e.cubeView, e.cubeView.getLocalBounds().getCentre());
    ASSERT_TRUE(WindowDriver::waitFor([&] { return e.tooltipWindow != nullptr; }));
    e.tooltipWindow->setMillisecondsBeforeTipAppears(0);
    EXPECT_EQ(&e.tooltipWindow->getLookAndFeel(), &e.tooltipLook);
    EXPECT_EQ(e.tooltipWindow->getParentComponent(), &e);

    struct Case
    {
        int theme;
        juce::Component* target;
        juce::String tip;
    };
    const Case cases[] = {{themeArcade, &e.videoButton, e.videoButton.getTooltip()},
                          {themeVector, &e.tourButton, e.tourButton.getTooltip()},
                          {themeSketch, &e.presetBar->nameButton, e.presetBar->nameButton.getTooltip()}};
    int spot = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(themeTable[(size_t)c.theme].name);
        applyThemePalette(c.theme);
        e.applyTheme();
        // Away first, so the tip of the last case goes; then rest on the target. The tooltip window reads the
        // display's own pointer, so that moves as well as the window's events.
        rest(e.cubeView, e.cubeView.getLocalBounds().getCentre() + juce::Point<int>(spot, 0)); // no tip there
        ASSERT_TRUE(WindowDriver::waitFor([&] { return !e.tooltipWindow->isVisible(); }));
        rest(*c.target, c.target->getLocalBounds().getCentre() + juce::Point<int>(spot++, 0));
        ASSERT_TRUE(WindowDriver::waitFor([&] { return e.tooltipWindow->isVisible(); }));

        const auto page = paintWithTexts(*e.tooltipWindow);
        juce::String shown;
        for (const auto& t : page.texts)
        {
            shown << t.text;
            EXPECT_EQ(t.colour, uiColour(3));
            EXPECT_EQ(t.font.getTypefaceName(), themeFont(14.0f, juce::Font::bold).getTypefaceName());
        }
        EXPECT_EQ(shown.removeCharacters(" "), c.tip.removeCharacters(" "));
        EXPECT_TRUE(near(page.image.getPixelAt(page.image.getWidth() / 2, 1), uiColour(1)));
        EXPECT_TRUE(near(page.image.getPixelAt(0, page.image.getHeight() / 2), uiColour(2)));
    }

    // The pointer leaves the window: the tip and its window go.
    driver->hover(e, {-20, -20});
    ASSERT_TRUE(WindowDriver::waitFor([&] { return e.tooltipWindow == nullptr; }));
}

TEST_F(FirstUseWindowTest, EscapeClosesTheOverlayOnTopWithoutAClickFirst)
{
    auto& e = openWindow();
    // No overlay: the key is not used, so it goes back to the host.
    EXPECT_FALSE(driver->press(juce::KeyPress::escapeKey));

    struct Case
    {
        const char* what;
        std::function<void()> opener;
        std::function<bool()> open;
    };
    const auto clickOn = [this](juce::Component& c)
    { return [this, target = &c] { driver->click(*target); }; };
    const Case cases[] = {
        {"LETTERS legend", clickOn(e.lettersButton), [&] { return e.moveLegend != nullptr; }},
        {"mix rack", clickOn(e.mixButton), [&] { return e.mixPanel != nullptr; }},
        {"video panel", clickOn(e.videoButton), [&] { return e.videoPanel != nullptr; }},
        {"browser", clickOn(e.presetBar->nameButton), [&] { return e.presetBar->browser != nullptr; }},
        {"store", [&] { e.presetBar->openPackStore(); }, [&] { return e.presetBar->packStore != nullptr; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.opener();
        ASSERT_TRUE(WindowDriver::waitFor(c.open));
        EXPECT_TRUE(driver->press(juce::KeyPress::escapeKey));
        EXPECT_TRUE(WindowDriver::waitFor([&] { return !c.open(); }));
    }

    // Two open: the one on top goes first.
    driver->click(e.lettersButton);
    driver->click(e.mixButton);
    ASSERT_NE(e.moveLegend, nullptr);
    ASSERT_NE(e.mixPanel, nullptr);
    driver->press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(WindowDriver::waitFor([&] { return e.mixPanel == nullptr; }));
    EXPECT_NE(e.moveLegend, nullptr);
    driver->press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(WindowDriver::waitFor([&] { return e.moveLegend == nullptr; }));
}

TEST_F(FirstUseWindowTest, ADragUnderTheTwistNameOrbitsTheCube)
{
    auto& e = openWindow();
    ASSERT_TRUE(e.twistLabel.getBounds().intersects(e.cubeView.getBounds()));
    const auto yaw = e.cubeView.getYaw();
    const auto pitch = e.cubeView.getPitch();
    // From the left of the label's band, where no sticker lies, a sideways drag.
    const auto from = e.twistLabel.getBounds().getCentre().withX(e.twistLabel.getX() + 40);
    const auto at = [&](int dx, int dy)
    { return driver->pointIn(e.content, from + juce::Point<int>(dx, dy)); };
    WindowMouse mouse(e);
    mouse.drag(at(0, 0), {at(20, 4), at(60, 8), at(120, 12)});
    WindowDriver::settle();
    EXPECT_TRUE(e.cubeView.getYaw() != yaw || e.cubeView.getPitch() != pitch);
}

} // namespace
} // namespace quorvane::test

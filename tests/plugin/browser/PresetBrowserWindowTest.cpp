#include "plugin/editor/EditorFixture.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/TasteLists.h"
#include "presets/ui/PresetBar.h"
#include "presets/ui/PresetGroups.h"
#include "processor/FxModes.h"
#include "support/WindowDriver.h"

// The preset bar, the browser and the list menu in the real editor on the display, used only through
// clicks and keys sent to the windows' peers.
namespace quorvane::test
{
namespace
{

const juce::String heart = juce::String::fromUTF8("\xe2\x99\xa5");

class PresetWindowTest : public EditorTest
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        EditorTest::SetUp();
        presetsFolder().deleteRecursively();
        releaseCurrentPresetStamp();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessagesFor(20);
        EditorTest::TearDown();
    }

    QuorvaneEditor& openWindow()
    {
        auto& e = open();
        e.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        e.setVisible(true);
        e.toFront(true);
        pumpMessagesUntil([&] { return e.getPeer() != nullptr && e.isShowing(); }, 2000);
        pumpMessagesFor(30);
        // Menus close themselves while no window of the process has the X focus.
        e.toFront(true);
        pumpMessagesUntil([] { return juce::Process::isForegroundProcess(); }, 2000);
        driver = std::make_unique<WindowDriver>(e);
        return e;
    }

    void closeWindow()
    {
        driver.reset();
        editor.reset();
        pumpMessagesFor(10);
    }

    PresetBar& bar() { return *editor->presetBar; }
    PresetBrowser* browser() { return bar().browser.get(); }

    PresetBrowser& openBrowser()
    {
        driver->click(bar().nameButton);
        WindowDriver::waitFor([&] { return browser() != nullptr; });
        EXPECT_NE(browser(), nullptr);
        return *browser();
    }

    static juce::Component* shownMenu()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && dynamic_cast<juce::AlertWindow*>(modal) == nullptr ? modal : nullptr;
    }

    void snapshot(const juce::String& name)
    {
        pumpMessagesFor(20);
        EXPECT_TRUE(saveArtefact(editor->createComponentSnapshot(editor->getLocalBounds()), name));
    }

    static PresetData userPreset(const juce::String& name, const juce::String& category)
    {
        PresetData p;
        p.name = name;
        p.category = category;
        p.moves = "0 5";
        return p;
    }

    std::unique_ptr<WindowDriver> driver;
};

TEST_F(PresetWindowTest, ArrowsWrapAndAUserTwinStepsFromTheBuiltInsPlace)
{
    const auto& builtins = getBuiltinPresets();
    const int n = (int)builtins.size();
    auto& e = openWindow();
    EXPECT_EQ(bar().getBounds(), juce::Rectangle<int>(1080 - 458, 22, 440, 36));
    ASSERT_EQ(h.processor->getPresetName(), "INIT");

    struct Step
    {
        const char* what;
        juce::Button* button;
        juce::String expected;
    };
    const Step steps[] = {{"INIT, next: the first", &bar().nextButton, builtins[0].name},
                          {"first, previous: the last", &bar().previousButton, builtins[(size_t)n - 1].name},
                          {"last, next: the first again", &bar().nextButton, builtins[0].name}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        driver->click(*step.button);
        EXPECT_EQ(h.processor->getPresetName(), step.expected);
        EXPECT_EQ(bar().nameButton.getButtonText(), step.expected.toUpperCase());
    }
    EXPECT_TRUE(events().contains("preset:" + builtins[0].name + "|" + fxModeName(builtins[0].fxMode)));

    // INIT: previous reaches the last list entry, a user preset saved on disk meanwhile.
    driver->click(bar().nameButton); // any click; then back to INIT through the menu's result
    juce::PopupMenu::dismissAllActiveMenus();
    closeWindow();
    ASSERT_TRUE(savePreset(userPreset("zz Last", "MY PRESETS")));
    ASSERT_TRUE(savePreset(userPreset(builtins[7].name, "MY PRESETS")));
    h.processor->applyPreset(PresetBar::initPreset());
    openWindow();
    driver->click(bar().previousButton);
    EXPECT_EQ(h.processor->getPresetName(), "zz Last");

    // A user preset named like a built-in one: the built-in's category and place.
    h.processor->applyPreset(userPreset(builtins[7].name, "MY PRESETS"));
    bar().refresh();
    EXPECT_EQ(bar().nameButton.getTooltip(), builtins[7].category);
    driver->click(bar().nextButton);
    EXPECT_EQ(h.processor->getPresetName(), builtins[8].name);
    h.processor->applyPreset(PresetBar::initPreset());
    bar().refresh();
    EXPECT_EQ(bar().nameButton.getTooltip(), "Browse presets");
    juce::ignoreUnused(e);
}

TEST_F(PresetWindowTest, NameOpensTheGridThenTheListViewAndAMenuChoiceApplies)
{
    openWindow();
    auto& b = openBrowser();
    EXPECT_EQ(b.grid.tab, 0);
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(0, 0, 1080, 860));
    EXPECT_EQ(b.getParentComponent(), &editor->content);
    EXPECT_EQ(b.closeButton.getBounds(), juce::Rectangle<int>(1020, 20, 36, 32));
    EXPECT_EQ(b.listViewButton.getBounds(), juce::Rectangle<int>(902, 20, 112, 32));
    EXPECT_EQ(b.searchBox.getBounds(), juce::Rectangle<int>(622, 21, 272, 30));
    EXPECT_EQ(b.tabButtons[0]->getY(), 66);
    EXPECT_EQ(b.chipArea, juce::Rectangle<int>(22, 108, 1036, 738));
    EXPECT_EQ(b.moreLikeButton.getRight(), 1058);
    EXPECT_EQ(b.moreLikeButton.getWidth(), 190);
    EXPECT_TRUE((bool)b.getProperties()["qvnKeepKeys"]);

    // LIST VIEW: the browser goes first, the menu follows about 50 ms later.
    driver->click(b.listViewButton);
    EXPECT_EQ(browser(), nullptr);
    EXPECT_EQ(settings::get("preset_view", {}).toString(), "list");
    ASSERT_TRUE(WindowDriver::waitFor([] { return shownMenu() != nullptr; }));
    driver->press(juce::KeyPress::escapeKey);
    ASSERT_TRUE(WindowDriver::waitFor([] { return shownMenu() == nullptr; }));

    // Remembered in a new editor: the name opens the menu; keys choose BEST OF's first preset.
    closeWindow();
    openWindow();
    driver->click(bar().nameButton);
    ASSERT_TRUE(WindowDriver::waitFor([] { return shownMenu() != nullptr; }));
    EXPECT_EQ(browser(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE(WindowDriver::waitFor([] { return shownMenu() == nullptr; }));

    // LIST VIEW, then the editor closes within the 50 ms: no menu.
    settings::set("preset_view", "grid");
    driver->click(bar().nameButton);
    ASSERT_NE(browser(), nullptr);
    driver->click(browser()->listViewButton);
    closeWindow();
    pumpMessagesFor(120);
    EXPECT_EQ(shownMenu(), nullptr);
}

TEST_F(PresetWindowTest, TabsSearchAndMoreLikeThis)
{
    ASSERT_TRUE(toggleLiked("Cubie Tape"));
    ASSERT_TRUE(toggleLiked("Dusty Fingertrick"));
    h.processor->applyPreset(*findPresetByName(getBuiltinPresets(), "Slap Center"));
    openWindow();
    auto& b = openBrowser();
    const auto tabActive = [&](int i)
    { return b.tabButtons[i]->findColour(juce::TextButton::buttonColourId) == themeColour(0); };

    // BEST OF: FOR YOU from the liked one, then the groups; titles and chips with dots.
    EXPECT_EQ(b.titleText(), "BEST OF  86");
    EXPECT_EQ(b.subtitleText(), "THE 86 PRESETS PRODUCERS LOAD MOST. 2,714 MORE IN BY SOUND + ALL.");
    ASSERT_GE(b.chips.size(), 9);
    EXPECT_EQ(b.chips[0]->getButtonText(), "   FOR YOU  12");
    EXPECT_EQ(b.chips[0]->dotColour, themeColour(0));
    EXPECT_EQ(b.chips[1]->getButtonText(), "   LO-FI + VINTAGE  12");
    EXPECT_EQ(b.chips[1]->dotColour, juce::Colour(soundGroups[0].colour));
    EXPECT_TRUE(tabActive(0));
    snapshot("browser-best-of.png");

    // A chip click puts its section at the top.
    driver->click(*b.chips[3]);
    EXPECT_EQ(b.viewport.getViewPositionY(),
              juce::jmin(b.grid.sections[3].y, b.grid.getHeight() - b.viewport.getViewHeight()));

    // BY SOUND: group chips with totals; a click shows the group heading at the top.
    driver->click(*b.tabButtons[1]);
    EXPECT_EQ(settings::get("preset_tab", {}).toString(), "1");
    EXPECT_TRUE(events().contains("click:PRESET TAB BY SOUND"));
    EXPECT_EQ(b.titleText(), "2,800 PRESETS");
    EXPECT_EQ(b.subtitleText(), "");
    ASSERT_EQ(b.chips.size(), 8);
    EXPECT_EQ(b.chips[6]->getButtonText(), "   VOCALS  342");
    driver->click(*b.chips[2]);
    const auto* space = &b.grid.sections[0];
    for (const auto& s : b.grid.sections)
        if (s.groupLabel == "SPACE + ECHO")
            space = &s;
    EXPECT_EQ(b.viewport.getViewPositionY(),
              juce::jmin(space->y - 40, b.grid.getHeight() - b.viewport.getViewHeight()));
    snapshot("browser-by-sound.png");

    // ALL: dotless chips in the dim text colour.
    driver->click(*b.tabButtons[2]);
    EXPECT_EQ(b.chips[0]->dotColour.getAlpha(), 0);
    EXPECT_EQ(b.chips[0]->findColour(juce::TextButton::textColourOffId), uiColour(4));
    EXPECT_EQ(b.chips[0]->getButtonText(), "MAKE IT DUSTY  206");
    EXPECT_EQ(b.viewport.getViewPositionY(), 0);
    snapshot("browser-all.png");

    // Typing key by key: every keystroke a search, no tab lit, "shown OF total".
    driver->click(b.searchBox);
    ASSERT_TRUE(b.searchBox.hasKeyboardFocus(false));
    driver->type("dus");
    EXPECT_EQ(b.grid.searchText, "dus");
    EXPECT_FALSE(tabActive(2));
    EXPECT_EQ(b.titleText(), juce::String(b.grid.shownCount()) + " OF 2,800");
    driver->type("ty");
    EXPECT_EQ(b.grid.searchText, "dusty");
    EXPECT_EQ(b.grid.sections[0].title, heart + " LIKED");
    EXPECT_EQ(b.chips[0]->getButtonText(), heart + " LIKED  1");
    snapshot("browser-search.png");
    for (int i = 0; i < 5; ++i)
        driver->press(juce::KeyPress::backspaceKey);
    EXPECT_TRUE(b.grid.searchText.isEmpty());
    EXPECT_TRUE(tabActive(2));
    EXPECT_EQ(b.titleText(), "2,800 PRESETS");

    // A tab click empties the search.
    driver->click(b.searchBox);
    driver->type("echo");
    driver->click(*b.tabButtons[2]);
    EXPECT_EQ(b.searchBox.getText(), "");
    EXPECT_TRUE(b.grid.searchText.isEmpty());

    // MORE LIKE THIS: no chips, its button lit, no tab lit.
    driver->click(b.moreLikeButton);
    EXPECT_TRUE(b.moreLikeMode());
    EXPECT_EQ(b.chips.size(), 0);
    EXPECT_EQ(b.moreLikeButton.findColour(juce::TextButton::buttonColourId), themeColour(0));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(tabActive(i));
    EXPECT_EQ(b.titleText(), "MORE LIKE THIS");
    EXPECT_EQ(b.subtitleText(),
              "PRESETS THAT LIGHT UP THE SAME EFFECTS AS SLAP CENTER. TAP A TAB TO GO BACK.");
    ASSERT_EQ(b.grid.sections.size(), 1u);
    EXPECT_EQ(b.grid.sections[0].title, "MORE LIKE SLAP CENTER");
    EXPECT_EQ(b.grid.sections[0].indices.size(), 30u);
    snapshot("browser-more-like.png");

    // Typing ends it.
    driver->click(b.searchBox);
    driver->type("x");
    EXPECT_FALSE(b.moreLikeMode());
    EXPECT_TRUE(b.grid.moreLikeName.isEmpty());

    // A pick applies, keeps the browser and moves the highlight; MORE LIKE then refers to it.
    driver->click(*b.tabButtons[3]);
    ASSERT_EQ(b.grid.sections.size(), 1u);
    const auto cell = b.grid.cellBounds(b.grid.sections[0], 0);
    driver->hover(b.grid, cell.getCentre());
    EXPECT_EQ(b.grid.hoverIndex, b.grid.sections[0].indices[0]);
    snapshot("browser-liked-hover.png");
    driver->clickAt(b.grid, cell.getCentre());
    EXPECT_EQ(h.processor->getPresetName(), "Cubie Tape");
    EXPECT_EQ(b.grid.currentName, "Cubie Tape");
    EXPECT_EQ(browser(), &b);
    EXPECT_EQ(bar().nameButton.getButtonText(), "CUBIE TAPE");

    // Escape closes; Shift+Escape is not taken.
    b.grabKeyboardFocus();
    pumpMessagesFor(20);
    EXPECT_FALSE(
        driver->press(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE(browser(), nullptr);
    driver->press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(WindowDriver::waitFor([&] { return browser() == nullptr; }));

    // The tab is remembered, also after a restart; a stored tab out of range is clamped.
    closeWindow();
    openWindow();
    EXPECT_EQ(openBrowser().grid.tab, 3);
    driver->click(browser()->closeButton);
    EXPECT_TRUE(WindowDriver::waitFor([&] { return browser() == nullptr; }));
    for (const auto& [stored, tab] : {std::pair<const char*, int>{"9", 3}, {"-2", 0}, {"x", 0}})
    {
        settings::set("preset_tab", stored);
        EXPECT_EQ(openBrowser().grid.tab, tab) << stored;
        browser()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        WindowDriver::waitFor([&] { return browser() == nullptr; });
    }
}

TEST_F(PresetWindowTest, OpeningPutsTheCurrentCellBelowTheTopAndTheEmptyTextsShow)
{
    const auto& builtins = getBuiltinPresets();
    settings::set("preset_tab", "2");
    h.processor->applyPreset(builtins[1500]);
    openWindow();
    auto& b = openBrowser();
    const PresetGrid::Section* holding = nullptr;
    int position = -1;
    for (const auto& s : b.grid.sections)
        for (size_t p = 0; p < s.indices.size() && holding == nullptr; ++p)
            if (s.indices[p] == 1500)
            {
                holding = &s;
                position = (int)p;
            }
    ASSERT_NE(holding, nullptr);
    EXPECT_EQ(b.grid.cellBounds(*holding, position).getY() - b.viewport.getViewPositionY(), 120);

    // A 19-px wheel step scrolls the grid.
    const int before = b.viewport.getViewPositionY();
    driver->wheel(b.viewport, -0.15f);
    EXPECT_GT(b.viewport.getViewPositionY(), before);
    snapshot("browser-all-current.png");

    // The empty LIKED tab and an empty search.
    driver->click(*b.tabButtons[3]);
    EXPECT_TRUE(b.grid.sections.empty());
    EXPECT_EQ(b.chips.size(), 0);
    snapshot("browser-liked-empty.png");
    driver->click(b.searchBox);
    driver->type("qqqqzz");
    EXPECT_TRUE(b.grid.sections.empty());
    EXPECT_EQ(b.titleText(), "0 OF 2,800");

    // SKETCH: paper, lower case.
    applyThemePalette(themeSketch);
    editor->timerCallback();
    driver->click(*b.tabButtons[1]);
    snapshot("browser-sketch.png");
    const auto image = b.createComponentSnapshot({0, 0, 20, 10});
    EXPECT_EQ(image.getPixelAt(5, 5).getARGB(), 0xFFF2F0EAu);
}

TEST_F(PresetWindowTest, PacksGlowsWeakerOnceSeenAndOpensOneStore)
{
    openWindow();
    auto& packs = bar().packsButton;
    const auto glowAt = [&]
    {
        packs.pulsePhase = 0.35f; // p = 1: the strongest glow
        const auto image = bar().createComponentSnapshot(bar().getLocalBounds());
        // Just left of the button's face: only the glow is drawn there.
        return image.getPixelAt(packs.getX() - 2, packs.getBounds().getCentreY());
    };
    const auto fresh = glowAt();
    snapshot("bar-init.png");

    driver->click(packs);
    driver->click(packs); // the store covers the bar: a second opening through the bar itself
    bar().openPackStore();
    int stores = 0;
    for (auto* child : editor->content.getChildren())
        stores += dynamic_cast<PackStore*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(stores, 1);
    EXPECT_EQ(settings::get("packs_seen", {}).toString(), "1");
    EXPECT_TRUE(events().contains("click:PACKS"));
    driver->press(juce::KeyPress::escapeKey);
    EXPECT_TRUE(WindowDriver::waitFor([&] { return bar().packStore == nullptr; }));

    const auto seen = glowAt();
    // The bar paints no background: the pixel is the glow's red alone, at 60 % once seen.
    EXPECT_GT(fresh.getRed(), 200);
    EXPECT_LT(fresh.getGreen(), 80);
    EXPECT_GT(seen.getAlpha(), 0);
    EXPECT_NEAR((float)seen.getAlpha() / (float)fresh.getAlpha(), 0.6f, 0.08f);

    // Liked, and SKETCH's lower-case label.
    h.processor->applyPreset(*findPresetByName(getBuiltinPresets(), "Cubie Tape"));
    driver->click(bar().heartButton);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessagesFor(30);
    EXPECT_TRUE(bar().heartButton.liked);
    snapshot("bar-liked.png");
    applyThemePalette(themeSketch);
    editor->timerCallback();
    snapshot("bar-sketch.png");
}

} // namespace
} // namespace quorvane::test

/*
 * Pins the editor's layout and painting on the 1080 x 860 canvas. Positions are compared as exact
 * rectangles in the content component's coordinates, except for the tabs and theme button, which
 * depend on the width of the header text and are checked relative to each other. Painting is
 * checked by rendering the content to an image and reading single pixels, or by going through
 * every theme in both views. Switching to the vocal page changes the layout, so the tests take
 * bounds and images after the mode is set.
 */
#include "EditorFixture.h"

namespace quorvane::test
{
namespace
{

using R = juce::Rectangle<int>;

TEST_F(EditorTest, EveryControlSitsAtItsPlaceOnTheCanvas)
{
    auto& e = open();
    const struct
    {
        const char* name;
        const juce::Component* component;
        // Rows share a fixed step: the six buttons from undoButton to mixButton are 89 wide and
        // start 97 apart, leaving gaps of 8, and the four from runButton are 122 wide and start
        // 130 apart, with the same gap. Moving one control therefore means moving its neighbours
        // too.
        R bounds;
    } table[] = {
        {"presetBar", e.presetBar.get(), {622, 22, 440, 36}},
        {"sizeButton", &e.sizeButton, {556, 26, 58, 28}},
        {"codeLabel", &e.codeLabel, {18, 70, 165, 30}},
        {"statusLabel", &e.statusLabel, {183, 70, 135, 30}},
        {"lettersButton", &e.lettersButton, {320, 71, 114, 28}},
        {"tourButton", &e.tourButton, {438, 71, 30, 28}},
        {"videoButton", &e.videoButton, {472, 71, 128, 28}},
        {"cubeView", &e.cubeView, {18, 100, 584, 460}},
        {"twistLabel", &e.twistLabel, {18, 108, 584, 60}},
        {"keyBox", &e.keyBox, {304, 561, 296, 52}},
        {"undoButton", &e.undoButton, {22, 616, 89, 40}},
        {"shuffleButton", &e.shuffleButton, {119, 616, 89, 40}},
        {"solveButton", &e.solveButton, {216, 616, 89, 40}},
        {"dailyButton", &e.dailyButton, {313, 616, 89, 40}},
        {"abButton", &e.abButton, {410, 616, 89, 40}},
        {"mixButton", &e.mixButton, {507, 616, 89, 40}},
        {"litMeters", &e.litMeters, {638, 82, 412, 442}},
        {"modeBox", &e.modeBox, {922, 78, 128, 24}},
        {"intensitySlider", &e.intensitySlider, {632, 574, 206, 74}},
        {"mixSlider", &e.mixSlider, {848, 564, 64, 94}},
        {"hissSlider", &e.hissSlider, {920, 564, 64, 94}},
        {"outSlider", &e.outSlider, {992, 564, 66, 94}},
        {"seqRow", &e.seqRow, {42, 712, 996, 76}},
        {"runButton", &e.runButton, {34, 800, 122, 36}},
        {"rateBox", &e.rateBox, {164, 800, 122, 36}},
        {"patternButton", &e.patternButton, {294, 800, 122, 36}},
        {"randomizeButton", &e.randomizeButton, {424, 800, 122, 36}},
        {"newsPill", &e.newsPill, {613, 675, 440, 42}},
        {"vocalView", e.vocalView.get(), {18, 70, 1044, 772}},
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.component, nullptr);
        EXPECT_EQ(row.component->getParentComponent(), &e.content);
        EXPECT_EQ(row.component->getBounds(), row.bounds);
    }

    // This panel ends at y 842 (672 + 170), level with the bottom of the vocal view (70 + 772).
    EXPECT_EQ(e.lowerPanelArea, R(18, 672, 1044, 170));
    EXPECT_EQ(e.litPanelArea, R(626, 70, 436, 466));

    // The tabs follow the header texts, whose widths depend on the face; their frame does not.
    const int tabX = e.tabStrip.getX();
    // The strip's 196 is two tabs of 94 with a border of 4 at each side; its height of 38 likewise
    // leaves 4 above and below the tabs.
    EXPECT_EQ(e.tabStrip, R(tabX, 21, 196, 38));
    EXPECT_EQ(e.beatFxTab.getBounds(), R(tabX + 4, 25, 94, 30));
    EXPECT_EQ(e.vocalsTab.getBounds(), R(tabX + 98, 25, 94, 30));
    EXPECT_GT(tabX, 100);
    // The theme button fills the space up to sizeButton at x 556, 10 after the strip and 6 before
    // the size button, but never under 60 wide. With the strip ending at 400 it would start at 410
    // and be 140 wide, ending at 550.
    const int themeW = std::max(60, 556 - e.tabStrip.getRight() - 16);
    EXPECT_EQ(e.themeButton.getBounds(), R(e.tabStrip.getRight() + 10, 26, themeW, 28));
}

TEST_F(EditorTest, ThemeButtonShowsTheNameAloneWhenItIsLongOrTheButtonNarrow)
{
    // The button's width follows the title's width in the face in use, so both outcomes are checked.
    auto& e = open();
    const auto shortName = [&](const juce::String& name)
    { return e.themeButton.getWidth() >= 120 ? "THEME: " + name : name; };
    EXPECT_EQ(e.themeButton.getButtonText(), shortName("ARCADE"));
    // These names appear alone at either button width; the shortest have nine characters. Only the
    // first entry spells out its pair type, which lets the others be plain braces.
    for (const auto& [index, text] : {std::pair<int, const char*>(1, "ULTRAVIOLET"),
                                      {7, "GOLDEN BEACH"},
                                      {16, "CHRISTMAS"},
                                      {12, "NEON RAIN"}})
    {
        e.themeMenuResult(index + 1);
        EXPECT_EQ(e.themeButton.getButtonText(), text);
    }
    // A short name after a long one gets its prefix back when there is room.
    e.themeMenuResult(3 + 1);
    EXPECT_EQ(e.themeButton.getButtonText(), shortName("MONO"));
}

TEST_F(EditorTest, VocalModeMovesTheNewsPillAndDropsTheLowerPanel)
{
    // Set before opening, so the editor has to come up on the vocal page by itself, without a tick
    // or a tab click.
    setParameter("fxMode", 7);
    auto& e = open();
    ASSERT_TRUE(e.vocalMode);
    // The size stays 440 x 42 while the place changes from (613, 675); the right edge, 1062, now
    // lines up with that of the vocal view and the preset bar.
    EXPECT_EQ(e.newsPill.getBounds(), R(622, 798, 440, 42));
    EXPECT_TRUE(e.lowerPanelArea.isEmpty());
    EXPECT_EQ(e.vocalView->getBounds(), R(18, 70, 1044, 772));
    EXPECT_EQ(e.presetBar->getBounds(), R(622, 22, 440, 36));
}

TEST_F(EditorTest, UnionOfBoundsSkipsHiddenAndEmptyComponents)
{
    juce::Component a, b, hidden, empty;
    a.setBounds(10, 10, 20, 20);
    b.setBounds(100, 50, 10, 10);
    hidden.setBounds(0, 0, 500, 500);
    empty.setBounds(300, 300, 0, 40);
    // JUCE components start out invisible, so "hidden" stays so simply by being left out here.
    for (auto* c : {&a, &b, &empty})
        c->setVisible(true);

    // From a's corner (10, 10) to b's far corner (110, 60) is 100 x 50. Counting the hidden one
    // would have pulled the corner to (0, 0).
    EXPECT_EQ(unionOfBounds({&a, &b, &hidden}), R(10, 10, 100, 50));
    EXPECT_EQ(unionOfBounds({&a, &empty}), R(10, 10, 20, 20));
    // The empty component comes first here, so it must not serve as the starting rectangle either;
    // it would stretch the result to x 300.
    EXPECT_EQ(unionOfBounds({&empty, &a}), R(10, 10, 20, 20));
    EXPECT_EQ(unionOfBounds({&hidden}), R());
    EXPECT_EQ(unionOfBounds({}), R());
}

// Renders the canvas for a theme and returns the colour at a canvas point.
juce::Colour pixelAt(const juce::Image& image, int x, int y)
{
    // Pixels match canvas points one to one because the callers take their snapshots at the
    // default scale of 1.
    return image.getPixelAt(x, y);
}

TEST_F(EditorTest, CanvasPaintsTheHeaderAndPanelsOfTheDefaultThemes)
{
    auto& e = open();
    const auto image = e.content.createComponentSnapshot(e.content.getLocalBounds(), false);
    ASSERT_EQ(image.getWidth(), 1080);

    // Panel fill inside the meters' panel, away from the meters themselves.
    EXPECT_EQ(pixelAt(image, 630, 300), uiColour(1));
    // Tab strip frame: the window colour darkened, between the two tabs' outlines.
    EXPECT_EQ(pixelAt(image, e.tabStrip.getX() + 3, e.tabStrip.getCentreY()), uiColour(0).darker(0.3f));
    // The lower panel's fill at its left edge, below the sequencer caption.
    EXPECT_EQ(pixelAt(image, 24, 760), uiColour(1));

    // In vocal mode the default themes draw no panels behind the vocal view's margin.
    e.selectFxMode(7);
    const auto vocal = e.content.createComponentSnapshot(e.content.getLocalBounds(), false);
    // x 10 is left of the vocal view, which starts at 18, so the canvas itself is what shows
    // there.
    EXPECT_NE(pixelAt(vocal, 10, 760), uiColour(1));
}

TEST_F(EditorTest, EveryThemePaintsWithoutTouchingTheLayout)
{
    auto& e = open();
    const auto cube = e.cubeView.getBounds();
    for (int theme = 0; theme < numThemes; ++theme)
    {
        SCOPED_TRACE(theme);
        e.themeMenuResult(theme + 1);
        for (const bool vocal : {false, true})
        {
            // From the second theme on, the theme is applied while the vocal page of the previous
            // round is still up. Going back to mode 0 has to come before the cube's bounds are
            // compared.
            e.selectFxMode(vocal ? 7 : 0);
            const auto image = e.content.createComponentSnapshot(e.content.getLocalBounds(), false);
            EXPECT_EQ(image.getWidth(), 1080);
            if (!vocal)
            {
                EXPECT_EQ(e.cubeView.getBounds(), cube);
            }
            EXPECT_GT(e.tabStrip.getX(), 0);
        }
    }
}

TEST_F(EditorTest, ScreenshotOfTheOpenedEditorIsKept)
{
    auto& e = open();
    e.setSize(1080, 860);
    e.timerCallback();
    const auto image = e.createComponentSnapshot(e.getLocalBounds(), true);
    ASSERT_EQ(image.getWidth(), 1080);
    ASSERT_EQ(image.getHeight(), 860);

    const auto folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile("artefacts");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("editor-opened.png");
    // A JUCE file stream appends to an existing file, so without this the new picture would land
    // behind the one from the last run.
    file.deleteFile();
    {
        // The inner scope closes the stream, so everything is on disk before the size is read.
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    EXPECT_GT(file.getSize(), 1000);
}

} // namespace
} // namespace quorvane::test

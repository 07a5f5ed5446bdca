/*
 * Checks the box that shows the detected key and sets the transpose, from its buttons and mouse
 * areas to its menu and painting. KeyBoxRig joins a KeyBox to a real processor, so tests act on
 * the box and read the "transpose" parameter back. Menu contents are checked through the static
 * buildPickKeyMenu, and a choice is fed to pickKeyMenuResult without opening a menu. Paint tests
 * set shownKey and shownTranspose themselves and inspect pixels. The theme palette is shared
 * between tests, so the rig starts from palette 0.
 */
#include "editor/KeyBox.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "processor/dsp/KeyDetector.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

struct MenuItem
{
    juce::String text;
    int id;
    bool enabled, ticked, header;
};

// Flattens a menu in display order and drops separators, so the indices used by the tests count
// headers and choices only.
std::vector<MenuItem> items(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            out.push_back({item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader});
    }
    return out;
}

struct KeyBoxRig
{
    KeyBoxRig()
    {
        applyThemePalette(0);
        box.setSize(300, 54);
    }

    float transpose() { return h.get("transpose"); }

    // Must stay declared before the box, which is built from this harness's processor and has to
    // be destroyed first.
    test::ProcessorHarness h;
    KeyBox box{*h.processor};
};

TEST(KeyBox, ButtonsStepTheTransposeWithinAnOctave)
{
    KeyBoxRig rig;
    EXPECT_EQ(rig.box.downButton.getTooltip(), "Transpose down a semitone");
    EXPECT_EQ(rig.box.upButton.getTooltip(), "Transpose up a semitone");
    EXPECT_TRUE(rig.box.getTooltip().startsWith("KEY: the key QUORVANE hears"));
    EXPECT_TRUE(rig.box.pickButton.getTooltip().contains("(C MIN loop -> E MIN = +4)"));

    // triggerClick posts the click as a message, so the transpose changes only once messages have
    // been handled.
    rig.box.upButton.triggerClick();
    test::pumpMessagesFor(10);
    EXPECT_EQ(rig.transpose(), 1.0f);
    // At either end of the range, -12 or 12, a further step must leave the value alone and not
    // wrap round.
    rig.h.set("transpose", 12);
    rig.box.upButton.triggerClick();
    test::pumpMessagesFor(10);
    EXPECT_EQ(rig.transpose(), 12.0f);
    rig.h.set("transpose", -12);
    rig.box.downButton.triggerClick();
    test::pumpMessagesFor(10);
    EXPECT_EQ(rig.transpose(), -12.0f);
    rig.h.set("transpose", 3);
    rig.box.downButton.triggerClick();
    test::pumpMessagesFor(10);
    EXPECT_EQ(rig.transpose(), 2.0f);
}

TEST(KeyBox, LaysOutItsButtonsUnderTheKey)
{
    KeyBoxRig rig;
    rig.box.setSize(300, 54);
    // The down button ends at x 116 and the up button starts at 160; the transpose number sits
    // between them, from 118 to 157.
    EXPECT_EQ(rig.box.downButton.getBounds(), juce::Rectangle<int>(88, 29, 28, 19));
    EXPECT_EQ(rig.box.upButton.getBounds(), juce::Rectangle<int>(160, 29, 28, 19));
    EXPECT_EQ(rig.box.pickButton.getBounds(), juce::Rectangle<int>(194, 29, 98, 19));
}

TEST(KeyBox, PickKeyMenuOffersEveryKeyWithTheTransposeThatReachesIt)
{
    // No key yet: an explanation only.
    auto none = items(KeyBox::buildPickKeyMenu(-1, 0));
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(none[0].header);
    EXPECT_EQ(none[0].text, "Play your loop first");
    EXPECT_EQ(none[1].text, "QUORVANE needs a few seconds of audio to hear the key");
    EXPECT_EQ(none[1].id, -1);
    EXPECT_FALSE(none[1].enabled);

    // C MIN (12), transpose 0.
    const auto menu = items(KeyBox::buildPickKeyMenu(12, 0));
    // Two headers and two groups of twelve keys. An item's id is 100 plus its transpose, taken the
    // shorter way round: E is 4 above C, giving 104, while G is 7 above and becomes -5, giving 95.
    // The tritone goes up, so ids run from 95 to 106.
    ASSERT_EQ(menu.size(), 26u);
    EXPECT_EQ(menu[0].text, "Loop is in C MIN. Change it to:");
    EXPECT_TRUE(menu[0].header);
    EXPECT_EQ(menu[1].text, "C MIN   (original)");
    EXPECT_EQ(menu[1].id, 100);
    EXPECT_TRUE(menu[1].ticked);
    EXPECT_EQ(menu[5].text, "E MIN   (+4)");
    EXPECT_EQ(menu[5].id, 104);
    EXPECT_EQ(menu[7].text, "F# MIN   (+6)");
    EXPECT_EQ(menu[8].text, "G MIN   (-5)");
    EXPECT_EQ(menu[8].id, 95);
    EXPECT_EQ(menu[12].text, "B MIN   (-1)");
    EXPECT_EQ(menu[13].text, "Or a major key (same notes as its relative minor):");
    EXPECT_TRUE(menu[13].header);
    // Eb MAJ is C minor's relative: the original notes.
    EXPECT_EQ(menu[14].text, "C MAJ   (-3)");
    EXPECT_EQ(menu[17].text, "Eb MAJ   (original)");
    EXPECT_TRUE(menu[17].ticked); // the same transpose as C MIN's item
    for (size_t i = 1; i < menu.size(); ++i)
        if (!menu[i].header)
        {
            EXPECT_TRUE(menu[i].enabled);
            EXPECT_TRUE(menu[i].id >= 95 && menu[i].id <= 106) << menu[i].text;
        }

    // A major key lists the minor keys second, and the tick follows the transpose.
    const auto major = items(KeyBox::buildPickKeyMenu(7, 4));
    EXPECT_EQ(major[13].text, "Or a minor key (same notes as its relative major):");
    EXPECT_EQ(major[14 + 4].text, "E MIN   (original)"); // E minor is G major's relative
    // Transpose 4 ticks two items, B MAJ and the minor key with the same notes, because both carry
    // id 104.
    for (const auto& item : major)
        EXPECT_EQ(item.ticked, !item.header && item.id == 104) << item.text;
}

TEST(KeyBox, ChoosingAKeySetsTheTransposeAndTheBoxShowsWhereItGoes)
{
    KeyBoxRig rig;
    rig.h.processor->getKeyDetectorOnMessageThread().detectedKey = 12;
    rig.box.pickKeyMenuResult(104);
    EXPECT_EQ(rig.transpose(), 4.0f);
    // 0 is what a dismissed menu returns, -1 is the id of the explanation line, and 94 and 107 lie
    // just outside the valid ids.
    for (int ignored : {0, -1, 94, 107})
    {
        rig.box.pickKeyMenuResult(ignored);
        EXPECT_EQ(rig.transpose(), 4.0f) << ignored;
    }

    // Painting reads these two fields, so the test sets them directly and does not wait for the
    // box to pick up the detector's key.
    rig.box.shownKey = 12;
    rig.box.shownTranspose = 4;
    juce::Image image(juce::Image::ARGB, 300, 54, true);
    {
        juce::Graphics g(image);
        rig.box.paint(g);
    }
    test::saveArtefact(image, "key-box-c-min-to-e-min.png");
    // The destination key is drawn in the accent (theme colour 2) right of the arrow.
    int accentPixels = 0;
    // Both colours are made opaque before comparing, so translucent pixels of the accent count as
    // well.
    for (int y = 5; y < 27; ++y)
        for (int x = 120; x < 280; ++x)
            accentPixels += image.getPixelAt(x, y).withAlpha((juce::uint8)255) ==
                            themeColour(2).withAlpha((juce::uint8)255);
    EXPECT_GT(accentPixels, 10);
}

TEST(KeyBox, ClicksOnTheBoxOpenTheMenuOrResetTheNumber)
{
    KeyBoxRig rig;
    rig.h.set("transpose", 5);
    const auto click = [&](juce::Point<float> at, bool dragged)
    { return test::mouseEvent(rig.box, at, at, dragged); };

    // Outside the number nothing resets; inside it the transpose goes to 0.
    for (auto at : {juce::Point<float>(117.0f, 40.0f), juce::Point<float>(158.0f, 40.0f),
                    juce::Point<float>(130.0f, 27.0f)})
    {
        rig.box.mouseDoubleClick(click(at, false));
        EXPECT_EQ(rig.transpose(), 5.0f) << at.toString();
    }
    // The number's area includes its left and top edges, 118 and 28, but not its right edge at
    // 158. This point and the one at 157, 48 are opposite corners just inside.
    rig.box.mouseDoubleClick(click({118.0f, 28.0f}, false));
    EXPECT_EQ(rig.transpose(), 0.0f);
    rig.h.set("transpose", 5);
    rig.box.mouseDoubleClick(click({157.0f, 48.0f}, false));
    EXPECT_EQ(rig.transpose(), 0.0f);
}

// The upper half ends at y 27, half the height of 54: a release at 26.9 opens the menu and one at
// 27.0 does not. A release that ends a drag never opens it, even in the upper half.
TEST(KeyBox, AClickOnTheUpperHalfOpensThePickKeyMenu)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display";
    KeyBoxRig rig;
    rig.box.addToDesktop(0);
    rig.box.setVisible(true);
    const struct
    {
        float y;
        bool dragged;
        bool opens;
    } cases[] = {{10.0f, false, true}, {26.9f, false, true}, {27.0f, false, false}, {10.0f, true, false}};
    for (const auto& c : cases)
    {
        rig.box.mouseUp(test::mouseEvent(rig.box, {40.0f, c.y}, {40.0f, c.y}, c.dragged));
        test::pumpMessagesFor(20);
        // dismissAllActiveMenus returns whether a menu was open, so it gives the result and also
        // clears the screen for the next case.
        EXPECT_EQ(juce::PopupMenu::dismissAllActiveMenus(), c.opens) << c.y << " " << c.dragged;
        test::pumpMessagesFor(20);
    }
}

TEST(KeyBox, EveryThemeDrawsItsFrameAndTheKeyText)
{
    KeyBoxRig rig;
    // Calls paint on the box alone, which leaves out the child buttons, so differences between two
    // images come from the box's own drawing.
    const auto render = [&](int key, int transpose)
    {
        rig.box.shownKey = key;
        rig.box.shownTranspose = transpose;
        juce::Image image(juce::Image::ARGB, 300, 54, true);
        juce::Graphics g(image);
        rig.box.paint(g);
        return image;
    };
    const auto differs = [](const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return true;
        return false;
    };
    for (int theme = 0; theme < numThemes; ++theme)
    {
        applyThemePalette(theme);
        rig.box.applyColours();
        const auto listening = render(-1, 0);
        // Key 21 is A MIN, since 12 is C MIN and A lies 9 semitones higher.
        const auto aMinor = render(21, 0);
        const auto transposed = render(21, -3);
        test::saveArtefact(transposed, "key-box-theme-" + juce::String(theme) + ".png");
        EXPECT_TRUE(differs(listening, aMinor, {41, 5, 250, 20})) << "theme " << theme;
        // The arrow and the new key only when transposed; the number in the lower row.
        EXPECT_TRUE(differs(aMinor, transposed, {100, 5, 190, 20})) << "theme " << theme;
        EXPECT_TRUE(differs(aMinor, transposed, {118, 28, 40, 20})) << "theme " << theme;
        // The frame's right edge is drawn (SKETCH's pencil line, the others' outline).
        bool edge = false;
        // The image starts fully transparent, so any alpha in the last six columns at mid-height
        // means that the frame was drawn there.
        for (int x = 294; x < 300; ++x)
            edge |= transposed.getPixelAt(x, 27).getAlpha() > 0;
        EXPECT_TRUE(edge) << "theme " << theme;
    }
    applyThemePalette(0);
}

} // namespace
} // namespace quorvane

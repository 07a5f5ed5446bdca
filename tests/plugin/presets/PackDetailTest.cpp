/*
 * Checks the card that opens over the pack store: its layout, its opening and closing animation,
 * its "Hear it" buttons and what it paints. Each test writes a local catalogue first, then makes
 * the store, opens a card by pack index and reads the state of the store and its card directly.
 * The animation moves only as far as the test ticks it, seven ticks to open and four to close, so
 * tests that paint or click inside the card finish it first. Picked presets leave through the
 * onPick callback, which the tests record or pass on to a real processor.
 */
#include "PackStoreFixture.h"

#include "support/ProcessorHarness.h"
#include "support/WindowClicks.h"

#include <cmath>

namespace quorvane::test
{
namespace
{

// Fill of the button whose preset was picked last; the others keep buttonFill.
const juce::Colour red(0xffe3264f);
const juce::Colour buttonFill(0xff1c1012);

// Builds a bare "preview" member without outer braces, to be passed as the extra text of pack().
// Names go in unescaped, so a quote or backslash in one would have to be valid JSON already.
juce::String previews(const juce::StringArray& names)
{
    juce::StringArray items;
    for (const auto& n : names)
        items.add("{\"name\": \"" + n + "\", \"moves\": \"0 2 4\", \"intensity\": 70}");
    return "\"preview\": [" + items.joinIntoString(", ") + "]";
}

TEST_F(PackStoreTest, CardBoundsAndGeometryForEachLayout)
{
    useLocalCatalogue({pack(1, "a", previews({"One"}))});
    auto& s = makeStore();

    // The card is in store coordinates; everything after it is measured inside the card.
    struct Case
    {
        int width, height;
        juce::Rectangle<int> card;
        bool narrow;
        juce::Rectangle<float> cube;
        int textLeft, textWidth, textTop, hearTop;
    };
    // The first row shows the sums: an 860 by 520 card centred in 1080 by 860 starts at (110,
    // 170). Its cube ends at 20 + 356 = 376, the text starts 24 further on at 400, and 860 - 400 -
    // 26 leaves 434 for it. In the narrow rows the cube is centred above the text instead: (552 -
    // 250) / 2 = 151. The last cube is 0.62 of the card's width, 352 * 0.62 = 218.24.
    const Case cases[] = {
        {1080, 860, {110, 170, 860, 520}, false, {20, 82, 356, 356}, 400, 434, 48, 208},
        {700, 500, {24, 20, 652, 460}, false, {20, 100, 260, 260}, 304, 322, 48, 208},
        {600, 860, {24, 40, 552, 780}, true, {151, 40, 250, 250}, 26, 500, 296, 436},
        {400, 300, {24, 20, 352, 260}, true, {(352 - 218.24f) / 2, 40, 218.24f, 218.24f}, 26, 300, 264, 404},
    };

    for (const auto& c : cases)
    {
        s.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(s.detailBounds(), c.card) << c.width;
        EXPECT_EQ(s.detail.getBounds(), c.card) << c.width;
        EXPECT_EQ(s.detail.isNarrow(), c.narrow) << c.width;
        const auto cube = s.detail.cubeArea();
        EXPECT_NEAR(cube.getX(), c.cube.getX(), 1e-3) << c.width;
        EXPECT_NEAR(cube.getY(), c.cube.getY(), 1e-3) << c.width;
        // The cube is square, so the shorter side of the expected area is its width.
        EXPECT_NEAR(cube.getWidth(), juce::jmin(c.cube.getWidth(), c.cube.getHeight()), 1e-3) << c.width;
        EXPECT_EQ(s.detail.textLeft(), c.textLeft) << c.width;
        EXPECT_EQ(s.detail.textWidth(), c.textWidth) << c.width;
        EXPECT_EQ(s.detail.textTop(), c.textTop) << c.width;
        EXPECT_EQ(s.detail.hearTop(), c.hearTop) << c.width;
    }

    // Without buttons "WHAT'S INSIDE" sits below the texts; with them, below their rows.
    s.setBounds(0, 0, 1080, 860);
    EXPECT_EQ(s.detail.insideTop(), 48 + 212);
    // The second argument decides whether the first preview plays at once; with false the card
    // only opens. One preview gives one row of buttons.
    s.openDetail(0, false);
    EXPECT_EQ(s.detail.insideTop(), 208 + 34 + 70);
    // 810 is the card's width of 860 less the button's 38 and a margin of 12.
    EXPECT_EQ(s.detail.closeButton.getBounds(), juce::Rectangle<int>(810, 12, 38, 38));
    EXPECT_EQ(s.detail.closeButton.getTooltip(), "Close (Esc)");
}

TEST_F(PackStoreTest, TappingAPackOpensItsCardFromTheTileAndPlaysTheFirstPreview)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs a display";

    useLocalCatalogue({pack(7, "neon", previews({"Neon One", "Neon Two", "Neon Three"}))});
    auto& s = showStore();
    std::vector<PresetData> picked;
    int closes = 0;
    s.onPick = [&](const PresetData& p) { picked.push_back(p); };
    s.onClose = [&] { ++closes; };
    s.currentPresetName = "INIT";
    WindowMouse mouse(*window);

    const auto tile = s.grid.tiles[0]->getBounds();
    // The point is off the tile's centre on purpose, so the origin check below can tell the click
    // position from the centre.
    mouse.click((tile.getCentre() + juce::Point<int>(0, 138)).toFloat());
    pumpMessagesFor(20);

    EXPECT_EQ(s.openOrigin, (tile.getCentre() + juce::Point<int>(0, 138)).toFloat());
    EXPECT_TRUE(s.detail.isVisible());
    EXPECT_TRUE(s.scrim.isVisible());
    EXPECT_EQ(s.detailTarget, 1.0f);
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0].name, "Neon One");
    EXPECT_EQ(picked[0].category, "TRY: Pack 7");
    // The pick carries 0 here although the pack's own n is 7; the number in the category comes
    // from its name.
    EXPECT_EQ(picked[0].pack, 0);
    EXPECT_EQ(s.currentPresetName, "Neon One");
    ASSERT_EQ(s.detail.hearButtons.size(), 3);
    EXPECT_EQ(s.detail.hearButtons[0]->findColour(juce::TextButton::buttonColourId), red);
    EXPECT_EQ(s.detail.hearButtons[0]->findColour(juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ(s.detail.hearButtons[1]->findColour(juce::TextButton::buttonColourId), buttonFill);
    EXPECT_EQ(s.detail.hearButtons[1]->getTooltip(), "Hear it: loads this preset into the cube");
    EXPECT_EQ(clicks(), juce::StringArray("STORE OPEN neon", "PACK TRY neon"));

    // Finishes the opening first, because the card's transform moves and scales the buttons until
    // then.
    tick(s, 7);
    EXPECT_NEAR(s.detailAnim, 1.0f, 1e-6f);

    // Another "Hear it" moves the red.
    const auto second =
        s.getLocalPoint(s.detail.hearButtons[1], s.detail.hearButtons[1]->getLocalBounds().getCentre());
    // The store fills the window from its origin, so store coordinates serve as window
    // coordinates.
    mouse.click(second.toFloat());
    pumpMessagesFor(20);
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_EQ(picked[1].name, "Neon Two");
    EXPECT_EQ(s.detail.hearButtons[0]->findColour(juce::TextButton::buttonColourId), buttonFill);
    EXPECT_EQ(s.detail.hearButtons[1]->findColour(juce::TextButton::buttonColourId), red);
    // The third event is another try; playing a second preview does not count as opening the pack
    // again.
    EXPECT_EQ(clicks()[2], "PACK TRY neon");

    // Outside the card the scrim takes the click, also over the store's own close button.
    mouse.click({1030.0f, 40.0f});
    pumpMessagesFor(20);
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(s.detailTarget, 0.0f);
    tick(s, 4);
    EXPECT_FALSE(s.detail.isVisible());
    // The same point again, now with the scrim out of the way: this time the store's close button
    // gets the click.
    mouse.click({1030.0f, 40.0f});
    pumpMessagesFor(20);
    EXPECT_EQ(closes, 1);
}

TEST_F(PackStoreTest, ButtonsWrapInRows34Apart)
{
    // Wide enough to exceed the text column, to test the cap on a button's width.
    const auto wide = juce::String::repeatedString("W", 80);
    useLocalCatalogue(
        {pack(1, "a", previews({"A", "Bee", "A much longer preset name", "Dusty Keys", "E", wide}))});
    auto& s = makeStore();
    s.openDetail(0, false);

    const auto& buttons = s.detail.hearButtons;
    ASSERT_EQ(buttons.size(), 6);
    const int left = s.detail.textLeft(), w = s.detail.getWidth();
    // Has to match the font the card measures with, or the expected widths below drift from the
    // real ones.
    const auto font = juce::Font(12.0f, juce::Font::bold);
    int x = left, y = 208, rows = 1;

    // Recomputes the layout on its own: each button is its text plus 26, capped at the column,
    // with 6 between neighbours. The x > left condition stops a button that starts a row from
    // wrapping again and leaving an empty row.
    for (auto* b : buttons)
    {
        const int width =
            juce::jmin(juce::roundToInt(font.getStringWidthFloat(b->getButtonText())) + 26, w - left - 26);
        if (x + width > w - 26 && x > left)
        {
            x = left;
            y += 34;
            ++rows;
        }
        EXPECT_EQ(b->getBounds(), juce::Rectangle<int>(x, y, width, 28)) << b->getButtonText();
        x += width + 6;
    }

    // The last button needs the whole column, so it cannot share a row with the ones before it.
    EXPECT_GE(rows, 2);
    EXPECT_EQ(buttons[5]->getWidth(), w - left - 26); // wider than the column: the whole column
    EXPECT_EQ(buttons[5]->getX(), left);
    EXPECT_EQ(s.detail.buttonRows, rows);
    EXPECT_EQ(s.detail.insideTop(), 208 + 34 * rows + 70);
}

TEST_F(PackStoreTest, OpeningTakesSevenTicksClosingFourWithScaleAndAlpha)
{
    useLocalCatalogue({pack(1, "a", previews({"One"}))});
    auto& s = makeStore();
    const auto c = s.detail.getBounds().getCentre().toFloat();

    // Closed: scale 0.35 about the centre, transparent.
    EXPECT_EQ(s.detail.getAlpha(), 0.0f);
    s.openOrigin = {100.0f, 300.0f};
    s.openDetail(0, false);
    // Set again so that the poses below start from this point, whatever openDetail left there.
    s.openOrigin = {100.0f, 300.0f};

    // Computes the pose for progress a. Opening overshoots: at a = 0.6 shape is 1 - 0.16 + 0.24 =
    // 1.08, so the scale peaks at 1.052 before settling at 1. Closing is linear: at a = 0.75 the
    // scale is 0.8375.
    const auto expectPose = [&](float a, bool opening, const char* when)
    {
        const float shape = opening ? 1 + 2.5f * std::pow(a - 1, 3.0f) + 1.5f * std::pow(a - 1, 2.0f) : a;
        const float k = 0.35f + 0.65f * shape;
        const auto o = juce::Point<float>(100.0f, 300.0f);
        // The card's centre travels from the origin to its resting place and arrives early, at a
        // of about 0.87.
        const float r = juce::jmin(1.15f * a, 1.0f);
        const auto t = s.detail.getTransform();
        EXPECT_NEAR(t.mat00, k, 1e-4) << when;
        EXPECT_NEAR(t.mat11, k, 1e-4) << when;
        // The transform scales about (0, 0), so k * c.x is taken off to put the card's centre
        // exactly on the travelling point.
        EXPECT_NEAR(t.mat02, o.x + (c.x - o.x) * r - k * c.x, 1e-2) << when;
        EXPECT_NEAR(t.mat12, o.y + (c.y - o.y) * r - k * c.y, 1e-2) << when;
        // Full opacity comes at a = 0.625. The tolerance is one step of an 8-bit alpha.
        EXPECT_NEAR(s.detail.getAlpha(), juce::jlimit(0.0f, 1.0f, 1.6f * a), 1.0f / 255) << when;
    };

    for (int i = 1; i <= 7; ++i)
    {
        tick(s, 1);
        EXPECT_NEAR(s.detailAnim, juce::jmin(1.0f, (float)i / 7), 1e-5f) << i;
        expectPose(s.detailAnim, true, "opening");
    }
    // Exactly 1, not merely close: sevenths added as floats need not land on it.
    EXPECT_EQ(s.detailAnim, 1.0f);
    const float scrimAlpha = snapshot(s.scrim).getPixelAt(5, 5).getFloatAlpha();
    EXPECT_NEAR(scrimAlpha, 0.72f, 1.0f / 255);

    // Index -2 stands for no pack and starts the closing.
    s.openDetail(-2, false);
    for (int i = 1; i <= 4; ++i)
    {
        tick(s, 1);
        EXPECT_NEAR(s.detailAnim, 1.0f - (float)i / 4, 1e-5f) << i;
        expectPose(s.detailAnim, false, "closing");
        // The card stays visible through the third tick and is hidden on the fourth.
        EXPECT_EQ(s.detail.isVisible(), i < 4) << i;
    }
}

TEST_F(PackStoreTest, RemotePreviewsPassThePresetGuardsIntoTheProcessor)
{
    // The hostile values are text where a number belongs, numbers beyond the range of a float
    // (about 3.4e38), negatives, and a name with line breaks. The doubled backslashes reach the
    // file as JSON escapes and become real breaks when parsed.
    useLocalCatalogue(
        {pack(1, "guard",
              "\"preview\": [{\"name\": \"Not a number\", \"intensity\": \"nan\", \"mix\": \"nan\"},"
              " {\"name\": \"Huge\", \"intensity\": 1e308, \"mix\": 1e308, \"fxMode\": 1e308, "
              "\"seqRate\": -1e308},"
              " {\"name\": \"Below\", \"intensity\": -5, \"mix\": -5, \"fxMode\": -5},"
              " {\"name\": \"Two\\r\\nlines\\n\"}]")});
    ProcessorHarness h;
    auto& s = makeStore();
    std::vector<juce::String> names;
    s.onPick = [&](const PresetData& p)
    {
        names.push_back(p.name);
        h.processor->applyPreset(p);
    };
    s.openDetail(0, false);
    ASSERT_EQ(s.detail.hearButtons.size(), 4);

    for (auto* button : s.detail.hearButtons)
    {
        // Calling the handler directly spares the test a display.
        button->onClick();

        for (auto* parameter : h.processor->getParameters())
        {
            const float v = parameter->getValue();
            // Normalised values must lie in 0 to 1 for every parameter, including those the
            // preview does not mention.
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f)
                << button->getButtonText() << " " << parameter->getName(40);
        }
        for (const auto* id : {"intensity", "mix"})
        {
            const float plain = h.get(id);
            EXPECT_TRUE(std::isfinite(plain) && plain >= 0.0f && plain <= 100.0f) << id;
        }

        // Runs a quiet sine through the processor after each preset, since a bad value could also
        // show up as NaN or infinity in the audio.
        juce::AudioBuffer<float> buffer(2, 512);
        for (int i = 0; i < 512; ++i)
            buffer.setSample(0, i, 0.3f * std::sin(0.05f * (float)i)),
                buffer.setSample(1, i, buffer.getSample(0, i));
        h.process(buffer);
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << button->getButtonText();
    }

    ASSERT_EQ(names.size(), 4u);
    EXPECT_FALSE(names[3].containsAnyOf("\r\n"));
    EXPECT_TRUE(names[3].startsWith("Two"));
    // The last pick is still loaded, so the processor must hold the cleaned name too.
    EXPECT_EQ(h.processor->getPresetName(), names[3]);
}

TEST_F(PackStoreTest, CardOfAPackThatWentAwayPaintsAndPlaysNothingWhileItCloses)
{
    useLocalCatalogue({pack(1, "a", previews({"A1"})), pack(2, "b", previews({"B1", "B2"}))});
    auto& s = makeStore();
    int picks = 0;
    s.onPick = [&](const PresetData&) { ++picks; };
    s.openDetail(1, false);
    tick(s, 7);
    ASSERT_EQ(s.detail.hearButtons.size(), 2);
    // Taken after opening, so any later growth would mean a try was counted for the lost pack.
    const auto events = clicks().size();

    // The catalogue shrinks under the open card (as a fresh delivery would).
    s.packs.resize(1);
    s.packs.shrink_to_fit(); // so that AddressSanitizer sees a read past the list
    s.rebuildTiles();
    EXPECT_EQ(s.detailTarget, 0.0f);
    // The index is now past the end of the one-entry list, and painting and clicking have to cope
    // with that until the card is hidden.
    EXPECT_EQ(s.detail.index, 1);

    // Paints and presses a button before each of the four closing ticks, so every stage of the
    // closing is covered.
    for (int i = 0; i < 4; ++i)
    {
        snapshot(s.detail);
        snapshot(s);
        s.detail.hearButtons[1]->onClick();
        tick(s, 1);
    }

    EXPECT_FALSE(s.detail.isVisible());
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(clicks().size(), events);
    // Indices past the end and below zero must both be refused, even with a valid preset.
    s.tryPreset(s.detail.presets[0], 5);
    s.tryPreset(s.detail.presets[0], -1);
    EXPECT_EQ(picks, 0);

    // The remaining pack still opens and plays.
    s.openDetail(0, true);
    // Opening with true plays the first preview, the one pick in this test.
    EXPECT_EQ(picks, 1);
}

TEST_F(PackStoreTest, PaintedCardShowsItsTexts)
{
    useLocalCatalogue({pack(3, "c",
                            "\"color\": \"#22aa66\", \"count\": 12, \"tag\": \"warm\", \"blurb\": \"Soft "
                            "and dusty.\", \"names\": [\"One\", \"Two\"], " +
                                previews({"First"}))});
    auto& s = makeStore();
    s.openDetail(0, false);
    // Brings the card to full scale and opacity before it is painted.
    tick(s, 7);

    const auto card = snapshot(s.detail);
    // The placeholder cube in the pack colour sits in the cube area.
    const auto cube = s.detail.cubeArea().toNearestInt();
    // Looks for one pixel of exactly the pack colour, so the cube needs at least one flat,
    // unshaded spot.
    bool seen = false;
    for (int y = cube.getY(); y < cube.getBottom() && !seen; ++y)
        for (int x = cube.getX(); x < cube.getRight() && !seen; ++x)
            seen = card.getPixelAt(x, y) == juce::Colour(0xff22aa66);
    EXPECT_TRUE(seen);

    // Gold meta line under the title.
    const int metaTop = s.detail.textTop() + 40;
    seen = false;
    for (int y = metaTop; y < metaTop + 20 && !seen; ++y)
        for (int x = s.detail.textLeft(); x < s.detail.textLeft() + 120 && !seen; ++x)
        {
            const auto p = card.getPixelAt(x, y);
            // Thresholds rather than an exact colour, as text edges are blended. The limit on blue
            // rules out white text.
            seen = p.getRed() > 200 && p.getGreen() > 150 && p.getBlue() < 140;
        }
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace quorvane::test

#include "EditorFixture.h"
#include "editor/StepPatterns.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "support/ProcessorProbe.h"
#include "support/StateBlocks.h"

namespace quorvane::test
{
namespace
{

StepPattern steps(QuorvaneProcessor& p)
{
    StepPattern out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = p.getStep(i);
    return out;
}

std::vector<std::pair<int, juce::String>> menuItems(const juce::PopupMenu& menu)
{
    std::vector<std::pair<int, juce::String>> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        EXPECT_FALSE(it.getItem().isTicked);
        out.emplace_back(it.getItem().itemID, it.getItem().text);
    }
    return out;
}

TEST_F(EditorTest, PatternMenuListsThirteenPatternsAndTrapRollIsSaved)
{
    auto& e = open();
    const auto items = menuItems(QuorvaneEditor::buildPatternMenu());
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[0], std::make_pair(1, juce::String("SEXY MOVE")));
    EXPECT_EQ(items[6], std::make_pair(7, juce::String("TRAP ROLL")));
    EXPECT_EQ(items[12], std::make_pair(13, juce::String("DRUNK WALK")));

    e.applyPattern(7);
    const auto xml = stateXml(saveState(*h.processor));
    EXPECT_EQ(xml->getStringAttribute("seq"), "0 -1 -1 -1 -1 -1 -1 -1 1 -1 -1 -1 4 5 4 5");

    const auto before = steps(*h.processor);
    for (int dismissed : {0, -1})
    {
        e.applyPattern(dismissed);
        EXPECT_EQ(steps(*h.processor), before);
    }
    e.applyPattern(11); // T-PERM: 15 moves and a rest
    EXPECT_EQ(steps(*h.processor), (StepPattern{0, 4, 1, 5, 1, 8, 0, 0, 5, 1, 5, 0, 4, 1, 9, -1}));
}

TEST(StepPatterns, EveryPatternHasSixteenTokensOfKnownMoves)
{
    for (const auto& pattern : stepPatterns)
    {
        juce::StringArray tokens;
        tokens.addTokens(pattern.pattern, " ", "");
        EXPECT_EQ(tokens.size(), 16) << pattern.name;
    }
    // Short patterns and unknown letters leave rests.
    EXPECT_EQ(stepsFromPattern("R X"),
              (StepPattern{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(StepPatterns, RandomizeDrawsInItsFixedOrder)
{
    juce::Random seeded(99991);
    EXPECT_EQ(randomSteps(seeded), (StepPattern{2, -1, -1, 2, 14, -1, 16, -1, 17, -1, 15, -1, 3, -1, 3, -1}));
}

TEST(StepPatterns, MirroredHalvesUndoTheFirstHalfInReverseWithSingleGaps)
{
    int mirrored = 0;
    for (juce::int64 i = 1; i <= 1000; ++i)
    {
        const juce::int64 seed = i * 1234567891LL;
        juce::Random probe(seed);
        const bool mirror = probe.nextBool();
        juce::Random random(seed);
        const auto s = randomSteps(random);
        for (int code : s)
            ASSERT_TRUE(code >= -1 && code < 18) << seed;
        if (!mirror)
            continue;
        ++mirrored;
        std::vector<int> firstHalfReversed;
        for (int j = 7; j >= 0; --j)
            if (s[(size_t)j] >= 0)
                firstHalfReversed.push_back(s[(size_t)j] ^ 1);
        std::vector<int> placed;
        int lastPlaced = 7, gap = 0;
        for (int pos = 8; pos < 16; ++pos)
        {
            if (s[(size_t)pos] < 0)
            {
                ++gap;
                continue;
            }
            ASSERT_LE(gap, pos == 8 ? 0 : 1) << seed; // each inverse follows the last with at most one rest
            placed.push_back(s[(size_t)pos]);
            lastPlaced = pos;
            gap = 0;
        }
        ASSERT_LE(placed.size(), firstHalfReversed.size()) << seed;
        for (size_t k = 0; k < placed.size(); ++k)
        {
            ASSERT_EQ(placed[k], firstHalfReversed[k]) << seed;
        }
        // Placing stops only when the second half is full: every inverse fits, or the last one was near the
        // end.
        if (placed.size() < firstHalfReversed.size())
        {
            ASSERT_GE(lastPlaced, 14) << seed;
        }
    }
    EXPECT_GT(mirrored, 400);
}

TEST_F(EditorTest, RandomizeWritesTheStepsAndRecordsTheClick)
{
    auto& e = open();
    juce::Random seeded(99991);
    e.randomizeSequence(seeded);
    EXPECT_EQ(steps(*h.processor), (StepPattern{2, -1, -1, 2, 14, -1, 16, -1, 17, -1, 15, -1, 3, -1, 3, -1}));
    EXPECT_TRUE(events().contains("click:RANDOMIZE"));
}

TEST_F(EditorTest, StepMenuEditsTheClickedStep)
{
    auto& e = open();
    auto& row = e.seqRow;
    ASSERT_GT(row.getWidth(), 16);
    EXPECT_EQ(row.stepAt(0.0f), 0);
    EXPECT_EQ(row.stepAt((float)row.getWidth()), 15);
    EXPECT_EQ(row.stepAt((float)row.getWidth() - 0.5f), 15);
    EXPECT_EQ(row.stepAt((float)row.getWidth() / 16.0f), 1);

    const auto items = menuItems(SeqRow::buildStepMenu());
    ASSERT_EQ(items.size(), 19u);
    EXPECT_EQ(items[0], std::make_pair(1, juce::String("REST")));
    EXPECT_EQ(items[2].first, 101);
    EXPECT_EQ(items[2].second,
              juce::String(juce::CharPointer_UTF8("R\xe2\x80\xb2    RIGHT SIDE, THE OTHER WAY")));
    EXPECT_EQ(items[18].first, 117);

    row.stepMenuResult(0, 117);
    EXPECT_EQ(h.processor->getStep(0), 17);
    row.stepMenuResult(0, 0); // dismissed
    EXPECT_EQ(h.processor->getStep(0), 17);
    row.stepMenuResult(0, 1);
    EXPECT_EQ(h.processor->getStep(0), -1);
    row.stepMenuResult(15, 104);
    EXPECT_EQ(h.processor->getStep(15), 4);
}

TEST_F(EditorTest, SequencerCellsTakeEachThemesLook)
{
    auto& e = open();
    e.applyPattern(7);
    test::ProcessorProbe::currentStep(*h.processor) = 8;
    auto& row = e.seqRow;
    const int w = row.getWidth(), hgt = row.getHeight();
    const float cellW = (float)w / 16.0f;
    const auto render = [&]
    {
        juce::Image image(juce::Image::ARGB, w, hgt, true);
        juce::Graphics g(image);
        row.paint(g);
        return image;
    };
    const auto useTheme = [&](int theme)
    {
        applyThemePalette(theme);
        e.applyTheme();
    };
    const auto centreOf = [&](int i)
    { return juce::Point<int>((int)(cellW * (float)i + 11.0f), hgt / 2 + 6); };

    struct Look
    {
        int theme;
        int cell;
        juce::Colour colour; // near the cell's lower left, clear of its text
    };
    applyThemePalette(0);
    const Look looks[] = {
        {0, 8, themeColour(0)},            // current: filled
        {10, 1, juce::Colour(0xffc4c4c4)}, // SESSION rest in an even group
        {10, 4, juce::Colour(0xffb4b4b4)}, // SESSION rest in an odd group
    };
    for (const auto& look : looks)
    {
        useTheme(look.theme);
        const auto image = render();
        saveArtefact(image, "seq-row-theme-" + juce::String(look.theme) + ".png");
        const auto at = centreOf(look.cell);
        EXPECT_EQ(image.getPixelAt(at.x, at.y).withAlpha((juce::uint8)255),
                  look.colour.withAlpha((juce::uint8)255))
            << "theme " << look.theme << " cell " << look.cell;
    }

    // SLATE: a gradient from the base brightened at the top to the base darkened at the bottom.
    useTheme(9);
    const auto slate = render();
    saveArtefact(slate, "seq-row-theme-9.png");
    const int x = (int)(cellW * 1.0f + 8.0f);
    const auto top = slate.getPixelAt(x, 8), bottom = slate.getPixelAt(x, hgt - 3);
    EXPECT_GT(top.getBrightness(), bottom.getBrightness());
    EXPECT_NEAR(top.getRed(), juce::Colour((juce::uint8)83, 93, 100).brighter(0.12f).getRed(), 6);
    useTheme(6);
    saveArtefact(render(), "seq-row-theme-6.png");
    useTheme(0);
}

} // namespace
} // namespace quorvane::test

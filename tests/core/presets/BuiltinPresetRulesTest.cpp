/*
 * Holds the built-in preset table to fixed settings and statistics. Some tests replay a row's
 * moves on a cube and derive effect settings from the result; others count move codes, whole lists
 * or intensities without a cube. Rows are mostly addressed by position, with cube rows at 0 to
 * 2471 and the MORE FX rows at 2472 to 2699, so inserting or reordering rows breaks expectations
 * even when no preset has changed.
 */
#include "presets/builtin/BuiltinPresets.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveList.h"
#include "support/CubeMoves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

namespace quorvane
{
namespace
{

// Each row's moves replayed on a solved cube, the way the processor applies a preset.
CubeState cubeOf(const PresetData& p)
{
    CubeState cube;
    // Twists do not commute in general, so the codes must be applied in list order.
    for (const int code : parseMoveCodes(p.moves))
        cube.twist(moveIndexToTwist(code));
    return cube;
}

std::vector<int32_t> codesOf(const PresetData& p)
{
    return parseMoveCodes(p.moves);
}

const std::vector<PresetData>& table()
{
    return getBuiltinPresets();
}

// Compares the whole text, spacing included: "0 4 1" does not find a row holding "0 4 1 5". The
// first match wins where rows share a list.
const PresetData* findPresetByMoves(const juce::String& moves)
{
    for (const auto& p : table())
        if (p.moves == moves)
            return &p;
    return nullptr;
}

// Gives -1 for an unknown category, which callers must rule out before indexing. Counting on from
// the result assumes that the category's rows stand together.
int firstRowOf(const juce::String& category)
{
    for (size_t i = 0; i < table().size(); ++i)
        if (table()[i].category == category)
            return (int)i;
    return -1;
}

// Studio stage switches 0-4 as a bit set.
int studioSwitches(const CubeState& cube)
{
    const auto cfg = deriveModeLayerConfig(cube, 0);
    int bits = 0;
    // Stages 0, 2 and 3 on give 1 + 4 + 8, which is 0b01101: the lowest bit is switch 0, so the
    // literals below read from right to left.
    for (int s = 0; s < 5; ++s)
        bits |= cfg.stages[s] ? 1 << s : 0;
    return bits;
}

TEST(BuiltinPresetRules, ProfiledStudioCategoriesSwitchTheirStages)
{
    // Per switch 0-4: 1 on, 0 off, -1 either.
    const struct
    {
        const char* category;
        int profile[5];
    } profiles[] = {
        {"MAKE IT DUSTY", {1, 0, 0, -1, 0}},  {"WASH IT OUT", {1, 0, 1, 1, 0}},
        {"ECHO THROWS", {-1, 0, 1, -1, 0}},   {"DARK SPACE", {-1, 0, 0, 1, 0}},
        {"HALF-TIME IT", {-1, 1, -1, -1, 0}}, {"TAPE STOPS", {-1, 0, -1, -1, 1}},
    };
    for (const auto& prof : profiles)
    {
        const int first = firstRowOf(prof.category);
        // A missing category would otherwise start the loop at row -1.
        ASSERT_GE(first, 0);
        // Each of these categories has 206 rows by the length table further down. The first 180
        // are held to the profile, and the remaining 26 are left free.
        for (int i = first; i < first + 180; ++i)
        {
            const auto& p = table()[(size_t)i];
            // studioSwitches derives its stages for mode 0, so its result says something about the
            // row only if the row uses that mode.
            ASSERT_EQ(p.fxMode, 0);
            const int bits = studioSwitches(cubeOf(p));
            for (int s = 0; s < 5; ++s)
                if (prof.profile[s] >= 0)
                {
                    EXPECT_EQ((bits >> s) & 1, prof.profile[s])
                        << prof.category << " " << p.name << " switch " << s;
                }
        }
    }
}

TEST(BuiltinPresetRules, EdgeRowsGiveTheirExactSettings)
{
    const auto& cubieTape = table()[0];
    EXPECT_EQ(cubeOf(cubieTape).distance(), 22);
    // Compares the resulting cubes, not the move texts. The distance of 22 after these two moves
    // also shows that distance() does not count twists.
    EXPECT_EQ(test::stickerText(cubeOf(cubieTape)), test::stickerText(test::cubeFromMoves("5 1")));
    EXPECT_EQ(studioSwitches(cubeOf(cubieTape)), 0b00001);

    // Rows 206, 824 and 1030 are one, four and five times 206, the first rows of their blocks.
    const struct
    {
        int row;
        const char* name;
        int switches;
    } studio[] = {{206, "Full Wash", 0b01101}, {1030, "Stop Turn", 0b10000}, {824, "Half Turn", 0b00111}};
    for (const auto& s : studio)
    {
        EXPECT_EQ(table()[(size_t)s.row].name, s.name);
        EXPECT_EQ(studioSwitches(cubeOf(table()[(size_t)s.row])), s.switches) << s.name;
    }

    const struct
    {
        int row;
        const char* name;
        int variant;
    } drums[] = {{2266, "Fat Corner", 1}, {2281, "Brickwall Face", 2}, {2348, "Air Algo", 0}};
    for (const auto& d : drums)
    {
        EXPECT_EQ(table()[(size_t)d.row].name, d.name);
        EXPECT_EQ(deriveModeLayerConfig(cubeOf(table()[(size_t)d.row]), 4).drumMain, d.variant) << d.name;
    }
}

TEST(BuiltinPresetRules, DrumCategoriesLeadWithTheirVariants)
{
    const struct
    {
        const char* category;
        // For example, 0b001010 allows variants 1 and 3. Shifting it right by 3 leaves a low bit
        // of 1, while shifting by 2 leaves 0 and fails.
        int allowed; // bit v: variant v
    } sets[] = {{"THROW ON 808 + BASS", 0b001010},
                {"THROW ON DRUM BUS", 0b010111},
                {"GOOD FOR MIDS", 0b101000},
                {"THROW ON HATS", 0b010001}};
    int rows = 0;
    for (const auto& p : table())
        for (const auto& set : sets)
            if (p.category == set.category)
            {
                const auto cfg = deriveModeLayerConfig(cubeOf(p), 4);
                EXPECT_TRUE(cfg.stages[stageDrums]) << p.name;
                EXPECT_TRUE((set.allowed >> cfg.drumMain) & 1) << p.name << " variant " << cfg.drumMain;
                ++rows;
            }
    // The total of 103 catches a renamed category, whose rows would otherwise match no set and
    // pass unchecked.
    EXPECT_EQ(rows, 15 + 39 + 28 + 21);
}

TEST(BuiltinPresetRules, MoreFxRowsPutTheirCategorysEffectInTheLead)
{
    int companions[3] = {};
    std::set<juce::String> lists;
    for (int i = 2472; i < 2700; ++i)
    {
        const auto& p = table()[(size_t)i];
        const auto cube = cubeOf(p);
        const auto cfg = deriveMoreFxConfig(cube);
        // The 228 rows form 19 groups of twelve in lead order. Row 2544, for example, gives 72 /
        // 12, so its lead must be 6.
        EXPECT_EQ(cfg.lead, (i - 2472) / 12) << p.name;
        EXPECT_TRUE(cube.distance() >= 12 && cube.distance() <= 40) << p.name;
        EXPECT_TRUE(p.intensity >= 45 && p.intensity <= 70) << p.name;
        int on = 0;
        for (const auto& slot : cfg.slots)
            on += slot.on ? 1 : 0;
        // Must stop the test on failure, because on - 1 indexes the three counters next. The count
        // includes the lead if its slot is on.
        ASSERT_TRUE(on >= 1 && on <= 3) << p.name;
        ++companions[on - 1];
        // insert reports false for a list already seen, so no two of these rows may share their
        // moves.
        EXPECT_TRUE(lists.insert(p.moves).second) << p.name;
    }
    EXPECT_EQ(companions[0], 18);
    EXPECT_EQ(companions[1], 111);
    EXPECT_EQ(companions[2], 99);

    // "Ducked Turn": 30 from solved, PUMP at 70 with CHOPS at 47 and ROBOT at 57.
    const auto ducked = deriveMoreFxConfig(cubeOf(table()[2472]));
    EXPECT_EQ(cubeOf(table()[2472]).distance(), 30);
    EXPECT_EQ(ducked.slots[mfxPump].amount, 70);
    EXPECT_TRUE(ducked.slots[mfxChops].on && ducked.slots[mfxRobot].on);
    EXPECT_EQ(ducked.slots[mfxChops].amount, 47);
    EXPECT_EQ(ducked.slots[mfxRobot].amount, 57);
    EXPECT_EQ(cubeOf(table()[2544]).distance(), 22); // "Overdriven Flip": U then L
}

TEST(BuiltinPresetRules, CubeRowsHaveTheirListLengths)
{
    // Position k counts the lists of k + 2 moves: MAKE IT DUSTY has 10 lists of two moves and 17
    // of nine.
    const std::map<juce::String, std::array<int, 8>> lengths = {
        {"MAKE IT DUSTY", {10, 37, 32, 24, 27, 29, 30, 17}},
        {"WASH IT OUT", {17, 39, 26, 24, 25, 29, 24, 22}},
        {"ECHO THROWS", {19, 28, 33, 33, 14, 26, 27, 26}},
        {"DARK SPACE", {19, 26, 39, 37, 17, 25, 23, 20}},
        {"HALF-TIME IT", {22, 29, 39, 24, 20, 25, 20, 27}},
        {"TAPE STOPS", {18, 38, 31, 28, 22, 21, 30, 18}},
        {"LATE NIGHT", {13, 29, 21, 24, 35, 34, 30, 20}},
        {"MOVES BY ITSELF", {21, 24, 20, 27, 28, 29, 24, 33}},
        {"GLITCH IT", {16, 24, 32, 29, 30, 30, 28, 17}},
        {"THROW ON GUITAR", {17, 32, 26, 27, 28, 39, 32, 5}},
        {"ON VOCALS", {24, 36, 48, 42, 48, 3, 1, 4}},
        {"THROW ON 808 + BASS", {2, 4, 3, 0, 3, 1, 1, 1}},
        {"THROW ON DRUM BUS", {3, 6, 4, 10, 6, 4, 6, 0}},
        {"GOOD FOR MIDS", {4, 5, 5, 2, 1, 8, 3, 0}},
        {"THROW ON HATS", {1, 5, 3, 1, 4, 3, 4, 0}},
        {"CHOP THE BREAK", {6, 10, 20, 16, 15, 16, 16, 4}},
    };
    std::map<juce::String, std::array<int, 8>> seen;
    std::array<int, 8> all{};
    for (int i = 0; i < 2472; ++i)
    {
        const auto& p = table()[(size_t)i];
        const size_t n = codesOf(p).size();
        // Keeps n - 2 within the eight counters; being unsigned, it would wrap to a huge index for
        // a list shorter than two.
        ASSERT_TRUE(n >= 2 && n <= 9) << p.name;
        ++seen[p.category][n - 2];
        ++all[n - 2];
    }
    // Reading seen by a new category name creates an entry, so an unexpected category fails this
    // comparison as well as a wrong count.
    EXPECT_EQ(seen, lengths);
    EXPECT_EQ(all, (std::array<int, 8>{212, 372, 382, 348, 323, 322, 299, 214}));
}

TEST(BuiltinPresetRules, CubeListsHoldTheTableWideStatistics)
{
    std::array<int, 18> codeUse{};
    std::map<juce::String, int> listUse;
    int pairs = 0, sameAxis = 0, codes = 0;
    const auto axisOf = [](int code) { return moveIndexToTwist(code).axis; };
    for (int i = 0; i < 2472; ++i)
    {
        const auto& p = table()[(size_t)i];
        const auto list = codesOf(p);
        ++listUse[p.moves];
        for (size_t k = 0; k < list.size(); ++k)
        {
            ++codeUse[(size_t)list[k]];
            ++codes;
            // A list of n codes gives n - 1 neighbouring pairs, and the last code of one row is
            // never paired with the first of the next.
            if (k > 0)
            {
                ++pairs;
                sameAxis += axisOf(list[k]) == axisOf(list[k - 1]) ? 1 : 0;
            }
        }
    }
    // Follows from the length totals above: 212 lists of two, 372 of three and so on up to 214 of
    // nine add up to 13318. Changing a list's length means updating both tests.
    EXPECT_EQ(codes, 13318);
    for (int c = 0; c < 18; ++c)
        EXPECT_TRUE(codeUse[(size_t)c] >= 630 && codeUse[(size_t)c] <= 807)
            << "code " << c << ": " << codeUse[(size_t)c];
    EXPECT_EQ(*std::min_element(codeUse.begin(), codeUse.end()), 630);
    EXPECT_EQ(*std::max_element(codeUse.begin(), codeUse.end()), 807);

    // 2445 different lists over 2472 rows leave 27 rows that repeat an earlier one.
    EXPECT_EQ(listUse.size(), 2445u);
    int most = 0;
    for (const auto& [list, n] : listUse)
        most = std::max(most, n);
    EXPECT_EQ(most, 3);

    // A free pick among the other eight faces shares the axis two times in eight.
    const double share = (double)sameAxis / pairs;
    EXPECT_GT(share, 0.22);
    EXPECT_LT(share, 0.28);
}

// An inverse reverses the order and swaps each code with its partner, 0 with 1, 4 with 5 and 8
// with 9: "0 4 1 5" becomes "4 0 5 1". Only whole lists are compared, so a longer list may still
// contain one of these sequences.
TEST(BuiltinPresetRules, NamesOfAlgorithmsDoNotCarryThem)
{
    // R U R' U', R' F R F', F R U R' U' F', R U R' and their inverses stand in no row.
    for (const char* algorithm :
         {"0 4 1 5", "4 0 5 1", "1 8 0 9", "8 1 9 0", "8 0 4 1 5 9", "8 4 0 5 1 9", "0 4 1", "0 5 1"})
        EXPECT_EQ(findPresetByMoves(algorithm), nullptr) << algorithm;
}

TEST(BuiltinPresetRules, IntensitiesSpreadOverTheRangeRegardlessOfLength)
{
    // Eleven blocks of 206 rows end at 2266. The cube rows after that belong to smaller categories
    // and are not tested here.
    for (int first = 0; first < 2266; first += 206)
    {
        const auto& category = table()[(size_t)first].category;
        SCOPED_TRACE(category);
        std::map<int, int> values;
        // Running sums for the correlation below: the count, the lengths, the intensities, their
        // squares and their products.
        double n = 0, sl = 0, si = 0, sll = 0, sii = 0, sli = 0;
        for (int i = first; i < first + 206; ++i)
        {
            const auto& p = table()[(size_t)i];
            const double l = (double)codesOf(p).size(), v = p.intensity;
            ++values[(int)v];
            n += 1;
            sl += l;
            si += v;
            sll += l * l;
            sii += v * v;
            sli += l * v;
        }
        // The map is ordered by key, so its ends are the lowest and highest intensity in the
        // block.
        const int low = values.begin()->first, high = values.rbegin()->first;
        // A range of 26 values, for example, would give about 7.9 rows per value, so counts from 4
        // to 15 would pass.
        const double perValue = 206.0 / (high - low + 1);
        EXPECT_EQ((int)values.size(), high - low + 1); // every whole number of the range is used
        for (const auto& [v, count] : values)
            EXPECT_TRUE(count >= perValue / 2 && count <= perValue * 2) << v << " on " << count << " rows";
        // Pearson's correlation of list length with intensity, between -1 and 1. If either were
        // the same in every row, the division would give NaN, which fails the comparison below.
        const double r = (n * sli - sl * si) / std::sqrt((n * sll - sl * sl) * (n * sii - si * si));
        EXPECT_LT(std::abs(r), 0.15);
    }
}

} // namespace
} // namespace quorvane

/*
 * Pins the content of the built-in preset table, 2800 rows in 44 categories, against expectations
 * written out by hand. The tests read one shared vector through table() and look at it from
 * different sides: per category, per row, as whole sample rows, by step pattern, by name and
 * through findPresetByName. Row numbers carry meaning here: rows 0-2699 have move lists and stand
 * in category blocks, while rows 2700-2799 are vocal rows with a vox string and mixed categories.
 * Inserting or moving a row therefore breaks several tests at once. The last test starts a fresh
 * process, since the very first build can't be observed once another test has read the table.
 */
#include "ListedPresetNames.h"
#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/CategoryGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace quorvane
{
namespace
{

// Hands out the reference, not a copy, because the lookup tests compare addresses of rows in this
// very vector.
const std::vector<PresetData>& table()
{
    return getBuiltinPresets();
}

// The 44 categories as they must stand: -1 lengths for the vocal rows, which hold no move list.
struct CategoryExpectation
{
    const char* name; // null: one of our own four vocal categories
    int rows;
    int fxMode;
    // Index in the table, counted from 0, of the first row with this category. The array must
    // follow the order of these values, as entries are matched to categories by position.
    int firstRow;
    // The lowest and highest intensity that occur in the category, both reached by some row, so
    // they are exact ends and not just limits.
    int intensityLow, intensityHigh;
    int shortest, longest;
    // The number categoryGroup() must return for the category name.
    int group;
};

// Up to CLOUD VOCAL CHOPS each firstRow is the previous firstRow plus its rows, for instance 2266
// + 15 = 2281. The vocal categories are interleaved, so this sum doesn't hold for them: POP VOCAL
// CHAIN has 20 rows and starts at 2700, yet RAP VOCAL CHAIN starts at 2702.
const CategoryExpectation categories[] = {
    {"MAKE IT DUSTY", 206, 0, 0, 45, 68, 2, 9, 0},
    {"WASH IT OUT", 206, 0, 206, 48, 68, 2, 9, 0},
    {"ECHO THROWS", 206, 0, 412, 40, 60, 2, 9, 2},
    {"DARK SPACE", 206, 0, 618, 45, 68, 2, 9, 2},
    {"HALF-TIME IT", 206, 0, 824, 48, 70, 2, 9, 0},
    {"TAPE STOPS", 206, 0, 1030, 48, 68, 2, 9, 3},
    {"LATE NIGHT", 206, 2, 1236, 52, 74, 2, 9, 0},
    {"MOVES BY ITSELF", 206, 0, 1442, 40, 60, 2, 9, 1},
    {"GLITCH IT", 206, 1, 1648, 35, 55, 2, 9, 3},
    {"THROW ON GUITAR", 206, 6, 1854, 50, 68, 2, 9, 7},
    {"ON VOCALS", 206, 3, 2060, 55, 70, 2, 9, 6},
    {"THROW ON 808 + BASS", 15, 4, 2266, 56, 72, 2, 9, 5},
    {"THROW ON DRUM BUS", 39, 4, 2281, 55, 70, 2, 8, 4},
    {"GOOD FOR MIDS", 28, 4, 2320, 55, 72, 2, 8, 5},
    {"THROW ON HATS", 21, 4, 2348, 56, 71, 2, 8, 4},
    {"CHOP THE BREAK", 103, 5, 2369, 50, 68, 2, 9, 3},
    {"MAKE IT PUMP", 12, 8, 2472, 48, 68, 2, 9, 4},
    {"SWIRL IT", 12, 8, 2484, 47, 70, 2, 9, 1},
    {"FILTER SWEEPS", 12, 8, 2496, 48, 70, 2, 9, 3},
    {"BOUNCE IT AROUND", 12, 8, 2508, 45, 69, 3, 9, 1},
    {"PUT IT ON VINYL", 12, 8, 2520, 46, 68, 2, 9, 0},
    {"THROUGH THE RADIO", 12, 8, 2532, 45, 69, 2, 9, 0},
    {"MAKE IT DIRTY", 12, 8, 2544, 48, 70, 2, 9, 5},
    {"80S GATED", 12, 8, 2556, 45, 70, 2, 9, 4},
    {"SWELL INTO IT", 12, 8, 2568, 46, 70, 2, 9, 1},
    {"SHIMMER IT", 12, 8, 2580, 47, 67, 2, 9, 2},
    {"ADD SUB", 12, 8, 2592, 45, 70, 2, 9, 5},
    {"MAKE IT PUNCH", 12, 8, 2604, 50, 70, 2, 9, 4},
    {"RING IT OUT", 12, 8, 2616, 45, 70, 2, 9, 2},
    {"ADD HARMONY", 12, 8, 2628, 45, 69, 2, 8, 6},
    {"ROBOT VOICE", 12, 8, 2640, 45, 70, 2, 9, 6},
    {"BLUR IT OUT", 12, 8, 2652, 51, 70, 3, 9, 1},
    {"CHOP IT UP", 12, 8, 2664, 45, 69, 2, 9, 3},
    {"TIME TRICKS", 12, 8, 2676, 46, 62, 2, 9, 3},
    {"CLOUD VOCAL CHOPS", 12, 8, 2688, 46, 70, 2, 9, 6},
    {"POP VOCAL CHAIN", 20, 7, 2700, 50, 50, -1, -1, 6},
    {"RAP VOCAL CHAIN", 8, 7, 2702, 50, 50, -1, -1, 6},
    {"R&B VOCAL CHAIN", 16, 7, 2703, 50, 50, -1, -1, 6},
    {"CLOUD & LO-FI VOCAL CHAIN", 7, 7, 2705, 50, 50, -1, -1, 6},
    {nullptr, 10, 7, 2708, 50, 50, -1, -1, 6},
    {nullptr, 9, 7, 2710, 50, 50, -1, -1, 6},
    {nullptr, 12, 7, 2734, 50, 50, -1, -1, 6},
    {nullptr, 6, 7, 2740, 50, 50, -1, -1, 6},
    {"AFRO & LATIN VOCAL CHAIN", 12, 7, 2764, 50, 50, -1, -1, 6},
};

// Counts the codes in a move list, so "5 1" gives 2. The empty list of a vocal row gives 0, which
// the category test relies on.
int codeCount(const juce::String& moves)
{
    return moves.isEmpty() ? 0 : juce::StringArray::fromTokens(moves, " ", "").size();
}

TEST(BuiltinPresetTable, HasTheFortyFourCategoriesInOrder)
{
    ASSERT_EQ(table().size(), 2800u);
    // The categories in the order of their first row.
    std::vector<juce::String> order;
    // A category is added when it is first met, so later rows of the same category, even scattered
    // ones, don't change the order.
    for (const auto& p : table())
        if (std::find(order.begin(), order.end(), p.category) == order.end())
            order.push_back(p.category);
    // This has to stop the test on failure: the loop below indexes categories[] with the same
    // counter and would read past its end if a 45th category appeared.
    ASSERT_EQ(order.size(), 44u);

    int rowsSeen = 0;
    for (size_t c = 0; c < order.size(); ++c)
    {
        const auto& want = categories[c];
        const juce::String name = order[c];
        SCOPED_TRACE(name);
        if (want.name != nullptr)
        {
            EXPECT_EQ(name, want.name);
        }
        else
        {
            // The suffix with its leading space is 12 characters long, so a longer name has at
            // least one character in front of it.
            EXPECT_TRUE(name.endsWith(" VOCAL CHAIN") && name.length() > 12);
        }
        EXPECT_EQ(categoryGroup(name), want.group);

        // The starting values lie outside the real ranges, so the first matching row replaces them
        // and a category without rows can't pass by accident.
        int rows = 0, first = -1, low = 1000, high = -1, shortest = 100, longest = -1;
        for (int i = 0; i < (int)table().size(); ++i)
        {
            const auto& p = table()[(size_t)i];
            if (p.category != name)
                continue;
            if (first < 0)
                first = i;
            ++rows;
            EXPECT_EQ(p.fxMode, want.fxMode) << p.name;
            // The cast drops no fraction, since the row test below demands whole-number
            // intensities.
            low = std::min(low, (int)p.intensity);
            high = std::max(high, (int)p.intensity);
            shortest = std::min(shortest, codeCount(p.moves));
            longest = std::max(longest, codeCount(p.moves));
        }
        EXPECT_EQ(rows, want.rows);
        EXPECT_EQ(first, want.firstRow);
        EXPECT_EQ(low, want.intensityLow);
        EXPECT_EQ(high, want.intensityHigh);
        // A shortest of -1 marks a vocal category. There the longest list must be 0 codes, which
        // means that all of its rows have empty moves.
        if (want.shortest > 0)
        {
            EXPECT_EQ(shortest, want.shortest);
            EXPECT_EQ(longest, want.longest);
            // Rows 0-2699 hold each category in one block.
            for (int i = first; i < first + rows; ++i)
                EXPECT_EQ(table()[(size_t)i].category, name) << "row " << i;
        }
        else
        {
            EXPECT_EQ(longest, 0);
        }
        rowsSeen += rows;
    }
    EXPECT_EQ(rowsSeen, 2800);
}

// Checks the rules that hold for single rows whatever their category, plus uniqueness across the
// table. Vocal rows leave the loop early, because the move list rules make no sense for them.
TEST(BuiltinPresetTable, EveryRowKeepsTheTableInvariants)
{
    std::set<juce::String> lowerNames, voxStrings;
    for (size_t i = 0; i < table().size(); ++i)
    {
        const auto& p = table()[i];
        SCOPED_TRACE(p.name);
        // The set holds lower-case names, so two names that differ only in letter case count as a
        // duplicate.
        EXPECT_TRUE(lowerNames.insert(p.name.toLowerCase()).second);
        EXPECT_TRUE(p.name.length() >= 3 && p.name.length() <= 27);
        EXPECT_TRUE(p.name.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -&"));
        EXPECT_EQ(p.name.trim(), p.name);
        EXPECT_FALSE(p.name.contains("  "));
        EXPECT_NE(p.name, "INIT");
        EXPECT_EQ(p.mix, 100.0f);
        EXPECT_EQ(p.pack, 0);
        EXPECT_TRUE(p.rack.isEmpty());
        EXPECT_EQ(p.intensity, std::floor(p.intensity));

        // One category alone runs a step pattern. Elsewhere the pattern is empty and seqRate stays
        // at 1, the value a new PresetData starts with.
        const bool moving = p.category == "MOVES BY ITSELF";
        EXPECT_EQ(p.seqRun, moving);
        EXPECT_EQ(p.seq.isNotEmpty(), moving);
        if (moving)
        {
            EXPECT_TRUE(p.seqRate >= 0 && p.seqRate <= 2);
        }
        else
        {
            EXPECT_EQ(p.seqRate, 1);
        }

        const bool vocal = p.fxMode == 7;
        // Mode 7 and the row range must agree in both directions: no vocal row before 2700 and no
        // other row from there on.
        EXPECT_EQ(vocal, i >= 2700);
        EXPECT_EQ(p.vox.isNotEmpty(), vocal);
        if (vocal)
        {
            EXPECT_TRUE(voxStrings.insert(p.vox).second);
            EXPECT_TRUE(p.moves.isEmpty());
            EXPECT_EQ(p.intensity, 50.0f);
            continue;
        }

        // Move lists: 2-9 decimal codes 0-17 at single spaces, never one face twice in a row.
        EXPECT_TRUE(p.intensity >= 35.0f && p.intensity <= 74.0f);
        const auto tokens = juce::StringArray::fromTokens(p.moves, " ", "");
        EXPECT_TRUE(tokens.size() >= 2 && tokens.size() <= 9);
        EXPECT_EQ(tokens.joinIntoString(" "), p.moves);
        // Two codes share a face when halving them gives the same number, so 16 and 17 are both
        // face 8. Starting at -2 gives face -1, which no code has. Starting at -1 would not work,
        // as -1 / 2 is 0 in C++ and a list opening with code 0 or 1 would fail.
        int previous = -2; // face -1: none
        for (const auto& t : tokens)
        {
            // Leading, trailing or doubled spaces show up as empty tokens, which joining would
            // restore unnoticed, so they are caught here. The digit check must also come before
            // getIntValue(), which turns text without digits into 0, a valid code.
            ASSERT_TRUE(t.isNotEmpty() && t.containsOnly("0123456789")) << p.moves;
            const int code = t.getIntValue();
            EXPECT_TRUE(code >= 0 && code <= 17);
            EXPECT_NE(code / 2, previous / 2) << p.moves;
            previous = code;
        }
    }
    // Rows 2700-2799 are 100 rows, so this count confirms that each has a vox string of its own.
    EXPECT_EQ(voxStrings.size(), 100u);
}

// Rows of rows 0-2699 given whole: name, category, moves, intensity, fxMode, seqRate, pattern.
struct WholeRow
{
    int row;
    const char* name;
    const char* category;
    const char* moves;
    int intensity;
    int fxMode;
    int seqRate;
    const char* seq;
};

// Compares complete rows at fixed places, mostly the first row of a category. A shifted or swapped
// column, which could still satisfy the general rules, shows up here.
TEST(BuiltinPresetTable, RowsGivenWholeStandAsWritten)
{
    const WholeRow rows[] = {
        {0, "Cubie Tape", "MAKE IT DUSTY", "5 1", 45, 0, 1, ""},
        {3, "Inspection Hiss", "MAKE IT DUSTY", "2 8 17 14 9 6", 56, 0, 1, ""},
        {206, "Full Wash", "WASH IT OUT", "9 12 5 0", 57, 0, 1, ""},
        {412, "Ping Pong Perm", "ECHO THROWS", "16 9", 40, 0, 1, ""},
        {1236, "Smoke Spin", "LATE NIGHT", "13 3 7 4 0 7", 67, 2, 1, ""},
        {1442, "Sexy Move", "MOVES BY ITSELF", "12 8", 59, 0, 1, "R . . . U . . . R' . . . U' . . ."},
        {1445, "T-Perm Walk", "MOVES BY ITSELF", "4 9 7 10 17 4 3 1 3", 48, 0, 1,
         "R U R' U' R' F R R U' R' U' R U R' F' ."},
        {1648, "Quorvane Max", "GLITCH IT", "16 14", 48, 1, 1, ""},
        {2266, "Fat Corner", "THROW ON 808 + BASS", "8 11 16 1 17 14", 71, 4, 1, ""},
        {2369, "Swapped Cycle", "CHOP THE BREAK", "7 10 1 10", 67, 5, 1, ""},
        {2401, "Quorvaned Turn", "CHOP THE BREAK", "10 6 0 5 16 3 11 14", 52, 5, 1, ""},
        {2472, "Ducked Turn", "MAKE IT PUMP", "0 11 15", 63, 8, 1, ""},
        {2484, "Phased Block", "SWIRL IT", "3 16 5 12 8 2 15", 58, 8, 1, ""},
        {2496, "Filtered Slice", "FILTER SWEEPS", "14 16 1 15 5 7 1 8 16", 59, 8, 1, ""},
        {2508, "Chopped Core", "BOUNCE IT AROUND", "16 5 17 9 7 16", 57, 8, 1, ""},
        {2520, "Scratched Center", "PUT IT ON VINYL", "10 17 5 12 17 15 13", 58, 8, 1, ""},
        {2532, "Broadcast Pair", "THROUGH THE RADIO", "15 3 7 14 11 6 13", 62, 8, 1, ""},
        {2544, "Overdriven Flip", "MAKE IT DIRTY", "4 2", 68, 8, 1, ""},
        {2556, "Big Snare PLL", "80S GATED", "1 16 6 16 6", 54, 8, 1, ""},
        {2568, "Pulled Spin", "SWELL INTO IT", "0 2 17 5 15", 59, 8, 1, ""},
        {2580, "Choir Flip", "SHIMMER IT", "15 5 7 0 12 1 7 13", 57, 8, 1, ""},
        {2592, "Low End Cubie", "ADD SUB", "14 9 16 11", 55, 8, 1, ""},
        {2604, "Smacked Axis", "MAKE IT PUNCH", "13 9 12 15 12 14 2 13 14", 64, 8, 1, ""},
        {2616, "Resonant Twist", "RING IT OUT", "11 17 11 4 9 10 12 9", 65, 8, 1, ""},
        {2628, "Choir Turn", "ADD HARMONY", "17 15 4", 53, 8, 1, ""},
        {2640, "Cyborg Twist", "ROBOT VOICE", "10 5 8 10 4 10 13 16 0", 59, 8, 1, ""},
        {2652, "Blurred OLL", "BLUR IT OUT", "10 8 3 7 16 5", 53, 8, 1, ""},
        {2664, "Diced PLL", "CHOP IT UP", "4 13 17 15 9", 47, 8, 1, ""},
        {2676, "Repeated Slice", "TIME TRICKS", "6 1 14 10 13 11 7 8 0", 62, 8, 1, ""},
        {2688, "Choir Spin", "CLOUD VOCAL CHOPS", "7 3 13", 64, 8, 1, ""},
    };
    for (const auto& want : rows)
    {
        const auto& p = table()[(size_t)want.row];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(p.name, want.name);
        EXPECT_EQ(p.category, want.category);
        EXPECT_EQ(p.moves, want.moves);
        EXPECT_EQ(p.intensity, (float)want.intensity);
        EXPECT_EQ(p.fxMode, want.fxMode);
        EXPECT_EQ(p.seqRate, want.seqRate);
        EXPECT_EQ(p.seq, want.seq);
        // There is no separate column for seqRun: it is expected to be true exactly when the
        // pattern has a first character.
        EXPECT_EQ(p.seqRun, *want.seq != 0);
    }
    EXPECT_EQ(table()[2471].name, "Brickwall Line Block");
    EXPECT_EQ(table()[2471].category, "CHOP THE BREAK");
}

// Rows 1442-1647 are the 206 rows of "MOVES BY ITSELF". Each must use one of the patterns below,
// and the uses per pattern and per rate are counted exactly. Both sets of counts add up to 206,
// for the rates 48 + 112 + 46.
TEST(BuiltinPresetTable, MovesByItselfCarriesTheTwentyPatterns)
{
    const struct
    {
        const char* pattern;
        int rows;
    } patterns[] = {
        {"R . . . U . . . R' . . . U' . . .", 10},    {"R' . . F . . R . . . F' . . . . .", 9},
        {"R . U . R' . U . R . U . U . R' .", 8},     {"R U R' U' R' F R R U' R' U' R U R' F' .", 9},
        {"U . . . U . . . U . . . U . . .", 8},       {"R . . . R' . . . R . . . R' . . .", 7},
        {"F . . . . . . . F' . . . . . . .", 8},      {"R . . . . . . . R' . . . U U' U U'", 13},
        {"M M . . E E . . S S . . . . . .", 13},      {"R . . L' . . U . . D' . . F . B' .", 11},
        {"R . U . R' . U' . R . U . R' . U' .", 12},  {"R' . . F . . R . . . F' . . R' F R", 11},
        {"R U2 . . R' U' . . R U' . . R' . . .", 11}, {"R . U R' . U' . R' F . R2 . U' . . .", 11},
        {"U . . U' . . U . . U' . . U U' . .", 14},   {"L . . . L' . . . R . . . R' . . .", 12},
        {"F . . . . . . . B . . . . . . .", 10},      {"R . . R . . R . R' . . R' . . R' .", 11},
        {"M . E . S . M' . E' . S' . M M' E E'", 9},  {"R . . L' . U . . D' . F . B' . . .", 9},
    };
    int rates[3] = {};
    int uses[20] = {};
    for (int i = 1442; i < 1648; ++i)
    {
        const auto& p = table()[(size_t)i];
        // Asserted, not just expected, because the value is the index into rates on the next line.
        ASSERT_TRUE(p.seqRate >= 0 && p.seqRate <= 2);
        ++rates[p.seqRate];
        int found = -1;
        for (int k = 0; k < 20; ++k)
            if (p.seq == patterns[k].pattern)
                found = k;
        // Stops the test before -1 could be used as an index into uses. The message shows the
        // unknown pattern.
        ASSERT_GE(found, 0) << p.name << ": " << p.seq;
        // A dot is a token like any move, so a pattern always fills 16 steps.
        EXPECT_EQ(juce::StringArray::fromTokens(p.seq, " ", "").size(), 16);
        ++uses[found];
        if (i < 1462)
        {
            EXPECT_EQ(found, i - 1442) << p.name; // the first twenty take patterns 1 to 20 in order
            EXPECT_EQ(p.seqRate, 1) << p.name;
        }
    }
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(uses[k], patterns[k].rows) << "pattern " << k + 1;
    EXPECT_EQ(rates[0], 48);
    EXPECT_EQ(rates[1], 112);
    EXPECT_EQ(rates[2], 46);
}

// Compares whole names with letter case, one after the other. The lists are short enough for a
// plain search.
bool isListed(const std::vector<const char*>& names, const juce::String& name)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// Walks the name lists and the table side by side. The row counter runs on from list to list,
// through the cube lists up to 2472 and then the MORE FX lists, so the order of the lists must be
// that of the table.
TEST(BuiltinPresetTable, ListedNamesSitAtTheirRows)
{
    size_t row = 0;
    int chosen = 0;
    for (const auto& list : test::listedCubeNames())
    {
        SCOPED_TRACE(list.category);
        EXPECT_EQ(list.names.size() + list.chosenPositions.size(), (size_t)list.rows);
        // Index of the next listed name. It moves on only at positions that aren't open, so with
        // position 2 open, positions 1 and 3 take names 0 and 1.
        size_t next = 0;
        for (int position = 1; position <= list.rows; ++position, ++row)
        {
            const auto& p = table()[row];
            ASSERT_EQ(p.category, list.category) << "row " << row;
            // chosenPositions counts from 1, as the loop does, while row counts from 0.
            const bool open = std::find(list.chosenPositions.begin(), list.chosenPositions.end(), position) !=
                              list.chosenPositions.end();
            if (open)
            {
                EXPECT_FALSE(isListed(list.names, p.name)) << p.name;
                ++chosen;
            }
            else
            {
                // Uses at() because the size check above doesn't stop the test: with too few
                // listed names this throws instead of reading past the end.
                EXPECT_EQ(p.name, list.names.at(next++)) << "position " << position;
            }
        }
    }
    EXPECT_EQ(row, 2472u);
    EXPECT_EQ(chosen, 164);

    // MORE FX: the listed names first, then our own: a sound word or two and one cube-solving word.
    const juce::StringArray cubeWords = juce::StringArray::fromTokens(
        "PLL Flip Cross Corner Slice Layer F2L Center OLL Spin Cubie Axis Pair Twist Algo Block Checker Turn "
        "Edge Core Perm",
        " ", "");
    for (const auto& list : test::listedMoreFxNames())
    {
        SCOPED_TRACE(list.category);
        EXPECT_EQ(list.names.size() + (size_t)list.chosenCount, 12u);
        for (size_t k = 0; k < 12; ++k, ++row)
        {
            const auto& p = table()[row];
            ASSERT_EQ(p.category, list.category);
            const auto words = juce::StringArray::fromTokens(p.name, " ", "");
            EXPECT_TRUE(words.size() == 2 || words.size() == 3) << p.name;
            if (k < list.names.size())
            {
                EXPECT_EQ(p.name, list.names[k]);
            }
            else
            {
                // Only the last word must be a cube-solving word; the one or two words before it
                // are free.
                EXPECT_TRUE(cubeWords.contains(words[words.size() - 1])) << p.name;
                ++chosen;
            }
        }
    }
    // The count goes on from the 164 above, so the MORE FX categories add 12 chosen names.
    EXPECT_EQ(chosen, 176);

    // Patterns name their rows: the first twenty of "MOVES BY ITSELF" are named for them.
    EXPECT_EQ(table()[1444].name, "Sune Walk");      // R U R' U R U U R'
    EXPECT_EQ(table()[1454].name, "Anti-Sune Walk"); // R U2 R' U' R U' R'
}

TEST(BuiltinPresetTable, ChosenNamesNeverChange)
{
    // Names are the keys of saved states and liked lists; these are the ones the featured list uses.
    EXPECT_EQ(table()[1030 + 182].name, "Halt Spin");   // "TAPE STOPS" position 183
    EXPECT_EQ(table()[1854 + 126].name, "Octave Perm"); // "THROW ON GUITAR" position 127
    EXPECT_EQ(table()[2320].name, "Fuzz Pair");         // "GOOD FOR MIDS" position 1
    EXPECT_EQ(table()[2495].name, "Rotating PLL");      // "SWIRL IT"
    EXPECT_EQ(table()[2567].name, "Neon Twist");        // "80S GATED"
    // These four rows open the categories that have no name in the categories array above, so
    // their names are fixed here.
    EXPECT_EQ(table()[2708].category, "DARK & EMO VOCAL CHAIN");
    EXPECT_EQ(table()[2710].category, "MELODIC & ADLIB VOCAL CHAIN");
    EXPECT_EQ(table()[2734].category, "PLUGG & HYPERPOP VOCAL CHAIN");
    EXPECT_EQ(table()[2740].category, "RAGE VOCAL CHAIN");
}

// A hit must be the address of the row inside the table that was passed in. The misses show that
// letter case, a part of a name and a trailing space all matter.
TEST(BuiltinPresetTable, FindsRowsByTheirWholeNameOnly)
{
    EXPECT_EQ(findPresetByName(table(), "Cubie Tape"), &table()[0]);
    EXPECT_EQ(findPresetByName(table(), "Brickwall Line Block"), &table()[2471]);
    EXPECT_EQ(findPresetByName(table(), "House Topline Dry Comp"), &table()[2799]);
    EXPECT_EQ(findPresetByName(table(), "INIT"), nullptr);
    EXPECT_EQ(findPresetByName(table(), "cubie tape"), nullptr);
    EXPECT_EQ(findPresetByName(table(), "Cubie"), nullptr);
    EXPECT_EQ(findPresetByName(table(), "Cubie Tape "), nullptr);
}

// Run in a fresh process, so this really is the first call.
void buildFromManyThreadsAtOnce()
{
    std::atomic<bool> go{false};
    std::vector<const std::vector<PresetData>*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot and the slots are read after join(), so no lock is
    // needed. The index is captured by value because the loop changes it while threads are
    // starting.
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back(
            [&go, &seen, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                seen[t] = &getBuiltinPresets();
            });
    go.store(true);
    for (auto& t : threads)
        t.join();
    // All threads must see the same vector. The equal size and capacity show that it was allocated
    // once for exactly 2800 rows.
    for (const auto* s : seen)
        if (s != seen[0] || s->size() != 2800 || s->capacity() != 2800)
            std::exit(1);
    std::exit(0);
}

TEST(BuiltinPresetTableDeathTest, FirstCallsFromSeveralThreadsShareOneBuild)
{
    // This style runs the test program anew for the child. The fast style forks instead, and the
    // child would inherit a table that the parent had already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildFromManyThreadsAtOnce(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(&getBuiltinPresets(), &getBuiltinPresets());
}

} // namespace
} // namespace quorvane

/*
 * Covers the text forms of step patterns and move lists. Preset patterns and saved state both fill
 * sixteen steps, with rests where tokens run out, but they read bad tokens differently: x is a
 * rest in a preset and 0 in saved state. Move lists have no fixed length and drop empty tokens
 * instead of counting them as steps.
 */
#include "processor/cube/StepPattern.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveList.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

// Overwrites the front of a rest pattern; the list must not exceed the sixteen steps, since the
// index is not checked.
StepPattern withSteps(std::initializer_list<int32_t> first)
{
    auto p = restPattern();
    size_t i = 0;
    for (auto v : first)
        p[i++] = v;
    return p;
}

TEST(StepPattern, PresetTokensReadAsLettersCodesOrRests)
{
    // A token that reads as an integer is passed through without a range limit, so 18 and -7 come
    // out unchanged, whereas a letter gives its even code, plus one for an apostrophe.
    const struct
    {
        const char* token;
        int32_t move;
    } cases[] = {{"R", 0},   {"U'", 5},  {"R2", 0},  {"U2", 4}, {"R2'", 1}, {"'R", -1},
                 {"S'", 17}, {".", -1},  {"", -1},   {"r", -1}, {"X", -1},  {"5", 5},
                 {"-1", -1}, {"18", 18}, {"-7", -7}, {"M", 12}, {"E'", 15}, {"B'x", 11}};
    for (const auto& c : cases)
        EXPECT_EQ(patternTokenToMove(c.token), c.move) << c.token;
}

TEST(StepPattern, PresetPatternFillsSixteenStepsWithRestsForMissingTokens)
{
    EXPECT_EQ(parsePresetPattern("R . U' ."), withSteps({0, -1, 5, -1}));
    EXPECT_EQ(parsePresetPattern("R2 . . U2"), withSteps({0, -1, -1, 4}));
    EXPECT_EQ(parsePresetPattern(""), restPattern());
    // Two spaces make an empty token, which is a rest; tokens past the sixteenth are ignored.
    EXPECT_EQ(parsePresetPattern("R  U"), withSteps({0, -1, 4}));
    EXPECT_EQ(parsePresetPattern("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17"),
              (StepPattern{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

TEST(StepPattern, StateStepsTakeLeadingIntegersAndRestWhereTokensAreMissing)
{
    EXPECT_EQ(parseStateSteps("5 -1"), withSteps({5, -1}));
    EXPECT_EQ(parseStateSteps(""), restPattern());
    // A token with no leading number reads as 0, and a number below the 32-bit range stops at its
    // lower end.
    EXPECT_EQ(parseStateSteps("x 3 -999999999999"), withSteps({0, 3, std::numeric_limits<int32_t>::min()}));
    EXPECT_EQ(parseStateSteps("5  2"), withSteps({5, 0, 2})); // an empty token reads as 0
}

TEST(StepPattern, FormatsSixteenIntegersThatReadBack)
{
    const auto steps = withSteps({5, -1, 17, 0});
    const auto text = formatSteps(steps);
    EXPECT_EQ(text, "5 -1 17 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    EXPECT_EQ(parseStateSteps(text), steps);
    EXPECT_EQ(parsePresetPattern(text), steps);
}

TEST(MoveList, ParsesNonEmptyTokensAndFormatsHistory)
{
    EXPECT_EQ(parseMoveCodes("0 4 1"), (std::vector<int32_t>{0, 4, 1}));
    // The doubled space and the trailing one add no entry, while x is a token and becomes 0.
    EXPECT_EQ(parseMoveCodes("0  4 x "), (std::vector<int32_t>{0, 4, 0}));
    EXPECT_TRUE(parseMoveCodes("").empty());
    // Each token is read on its own: white space other than the separator never joins the next token.
    EXPECT_EQ(parseMoveCodes("\t 5 +3 -2 99999999999 7x"),
              (std::vector<int32_t>{0, 5, 3, -2, 2147483647, 7}));

    std::vector<Twist> history;
    EXPECT_EQ(formatMoveHistory(history), "");
    for (int code : {0, 4, 1, 17})
        history.push_back(moveIndexToTwist(code));
    EXPECT_EQ(formatMoveHistory(history), "0 4 1 17");
}

} // namespace
} // namespace quorvane

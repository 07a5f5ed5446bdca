/*
 * Checks the cube model and its move numbering. A code from 0 to 17 becomes a Twist of axis, layer
 * and direction, CubeState::twist applies it to the sticker positions and normals, and the results
 * are read back as sticker text, single colours or a distance from solved. Codes come in pairs,
 * the even one a plain turn and the odd one its reverse, which several tests rely on.
 */
#include "processor/cube/CubeState.h"
#include "processor/cube/MoveCodes.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <string>

namespace quorvane
{
namespace
{

std::string stickers(const CubeState& cube)
{
    // Holds the characters alone; the string takes its length from the array, not from a
    // terminator.
    char out[CubeState::numStickers];
    cube.stickerString(out);
    return std::string(out, sizeof(out));
}

// Nine characters per face in the order U, R, F, D, L, B, each digit naming the face it belongs to
// when solved.
const std::string solvedString = "000000000111111111222222222333333333444444444555555555";

TEST(CubeModel, SolvedCubeHasOrderedStickersAndZeroDistance)
{
    CubeState cube;
    EXPECT_EQ(stickers(cube), solvedString);
    EXPECT_EQ(cube.distance(), 0);
}

TEST(CubeModel, RightTurnBringsFrontColourToUpFaceRightColumn)
{
    CubeState cube;
    cube.twist(moveIndexToTwist(0)); // R
    const auto s = stickers(cube);
    for (int row = 0; row < 3; ++row)
    {
        // Up-face characters are stored row by row, so the right column is at 2, 5 and 8.
        EXPECT_EQ(s[(size_t)(3 * row + 2)], '2') << "row " << row;
        EXPECT_EQ(s[(size_t)(3 * row + 0)], '0') << "row " << row;
    }
    cube.twist(moveIndexToTwist(1)); // R'
    EXPECT_EQ(stickers(cube), solvedString);
}

TEST(CubeModel, EveryMoveHasOrderFourAndItsInverseUndoesIt)
{
    for (int code = 0; code < numMoveCodes; ++code)
    {
        CubeState start;
        start.twist(moveIndexToTwist(4)); // a non-solved start position
        start.twist(moveIndexToTwist(2));

        CubeState cube = start;
        for (int i = 0; i < 4; ++i)
            cube.twist(moveIndexToTwist(code));
        EXPECT_EQ(cube, start) << "code " << code;

        cube.twist(moveIndexToTwist(code));
        // Flipping the lowest bit swaps a turn and its reverse, as with 12 and 13.
        cube.twist(moveIndexToTwist(code ^ 1));
        EXPECT_EQ(cube, start) << "code " << code;
    }
}

TEST(CubeModel, LayerTurnsMoveTwentyOneOrTwelveStickers)
{
    for (int code = 0; code < numMoveCodes; code += 2)
    {
        CubeState cube;
        const CubeState before = cube;
        cube.twist(moveIndexToTwist(code));
        int moved = 0;
        for (size_t i = 0; i < cube.stickers.size(); ++i)
        {
            // Stickers are paired by index, so this count relies on twist changing them in place
            // without reordering the array.
            const auto& a = cube.stickers[i];
            const auto& b = before.stickers[i];
            moved += (a.x != b.x || a.y != b.y || a.z != b.z || a.nx != b.nx || a.ny != b.ny || a.nz != b.nz)
                         ? 1
                         : 0;
        }
        // A centre on the turn axis turns in place: 20 of 21 outer stickers and 12 slice stickers move.
        EXPECT_EQ(moved, code < 12 ? 20 : 12) << "code " << code;
    }
}

TEST(CubeModel, SliceTurnMovesCentresOffTheirFaces)
{
    CubeState cube;
    cube.twist(moveIndexToTwist(12)); // M
    // Centres of U, F, D and B no longer match their faces; R and L keep theirs.
    EXPECT_NE(cube.colourAt(0, 1, 1), 0);
    EXPECT_NE(cube.colourAt(2, 1, 1), 2);
    EXPECT_NE(cube.colourAt(3, 1, 1), 3);
    EXPECT_NE(cube.colourAt(5, 1, 1), 5);
    EXPECT_EQ(cube.colourAt(1, 1, 1), 1);
    EXPECT_EQ(cube.colourAt(4, 1, 1), 4);
}

TEST(CubeModel, DistanceIsTwelveAfterOneTurnAndNeverAboveFortyEight)
{
    for (int code : {0, 3, 12, 14, 17})
    {
        CubeState cube;
        cube.twist(moveIndexToTwist(code));
        // Both kinds of turn carry 12 stickers to other faces; the outer face that turns keeps its
        // own colour.
        EXPECT_EQ(cube.distance(), 12) << "code " << code;
    }

    CubeState cube;
    // The fixed seed repeats the same walk on each run.
    juce::Random random(7);
    for (int i = 0; i < 500; ++i)
    {
        cube.twist(moveIndexToTwist(random.nextInt(numMoveCodes)));
        ASSERT_LE(cube.distance(), CubeState::maxDistance);
    }
}

struct NameCase
{
    Twist twist;
    const char* name;
};

TEST(MoveCodes, TwistNamesUseThePrimeMark)
{
    // A prime depends on the letter, not on the sign alone: direction 1 is plain for D but primed
    // for R.
    const NameCase cases[] = {
        {{0, 1, -1}, "R"},
        {{0, 1, 1}, "R\xE2\x80\xB2"},
        {{0, 0, 1}, "M\xE2\x80\xB2"},
        {{1, -1, -1}, "D\xE2\x80\xB2"},
        {{1, -1, 1}, "D"},
        {{0, -1, 1}, "L"},
        {{2, 0, -1}, "S"},
        {{2, -1, -1}, "B\xE2\x80\xB2"},
    };
    for (const auto& c : cases)
    {
        char out[8];
        // The prime mark takes three UTF-8 bytes, so the longest name here needs five with its
        // terminator.
        twistName(c.twist, out);
        EXPECT_STREQ(out, c.name);
    }
}

TEST(MoveCodes, CodesMapToTwistsAndBack)
{
    for (int code = 0; code < numMoveCodes; ++code)
        EXPECT_EQ(twistToMoveIndex(moveIndexToTwist(code)), code);

    EXPECT_EQ(moveIndexToTwist(13), (Twist{0, 0, 1}));
    EXPECT_EQ(twistToMoveIndex(Twist{0, 0, 1}), 13);
    // A direction other than +-1 never matches.
    EXPECT_EQ(twistToMoveIndex(Twist{1, 1, 2}), 0);
}

TEST(MoveCodes, OutOfRangeCodesClampAndKeepTheirParity)
{
    // Clamping acts on the letter, and parity picks the direction: 19 lands on 17 and -1 on 1.
    struct Case
    {
        int code;
        Twist expected;
    };
    const Case cases[] = {
        {18, {2, 0, -1}}, // S
        {19, {2, 0, 1}},  // S'
        {-2, {0, 1, -1}}, // R
        {-1, {0, 1, 1}},  // R': an odd code is the reverse turn
    };
    for (const auto& c : cases)
        EXPECT_EQ(moveIndexToTwist(c.code), c.expected) << "code " << c.code;
}

TEST(MoveCodes, PlainTurnDirections)
{
    // R, U, F, M, E and S turn with dir -1; L, D and B with +1.
    const int expected[9] = {-1, 1, -1, 1, -1, 1, -1, -1, -1};
    for (int letter = 0; letter < 9; ++letter)
        EXPECT_EQ(moveIndexToTwist(2 * letter).dir, expected[letter]) << moveLetters[letter];
}

} // namespace
} // namespace quorvane

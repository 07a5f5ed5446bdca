/*
 * Pins the conversions between move codes, printed names and descriptions. An even code is a plain
 * turn and the odd code after it the same letter reversed, as 0 and 1 give R and its primed form.
 * Printing uses the prime mark while parsing looks for the ASCII apostrophe, so a printed reverse
 * turn does not read back to its own code.
 */
#include "processor/cube/MoveNames.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

const juce::String prime = juce::String(juce::CharPointer_UTF8("\xe2\x80\xb2"));

TEST(MoveNames, PrintEveryCodeAndDescribeIt)
{
    // Codes outside 0 to 17 still give a name: the negative ones share one sign, and 19 keeps the
    // letter S with its mark set by odd or even.
    const struct
    {
        int code;
        juce::String name;
    } names[] = {{-1, juce::String(juce::CharPointer_UTF8("\xc2\xb7"))},
                 {-5, juce::String(juce::CharPointer_UTF8("\xc2\xb7"))},
                 {0, "R"},
                 {1, "R" + prime},
                 {12, "M"},
                 {17, "S" + prime},
                 {18, "S"},
                 {19, "S" + prime}};
    for (const auto& c : names)
        EXPECT_EQ(moveName(c.code), c.name) << c.code;

    const struct
    {
        juce::String name;
        const char* description;
    } descriptions[] = {{"R", "RIGHT SIDE, CLOCKWISE"},
                        {"R" + prime, "RIGHT SIDE, THE OTHER WAY"},
                        {"S" + prime, "MIDDLE SLICE (FRONT TO BACK), THE OTHER WAY"},
                        {"E", "MIDDLE SLICE (FLAT), CLOCKWISE"},
                        {"M", "MIDDLE SLICE (UP / DOWN), CLOCKWISE"},
                        {"U", "TOP (UP), CLOCKWISE"},
                        {"", ""},
                        {"X", ""}};
    for (const auto& c : descriptions)
        EXPECT_EQ(moveDescription(c.name), c.description) << c.name;
}

TEST(MoveNames, TokensTakeTheirFirstLetterAndAnAsciiApostrophe)
{
    // Only an apostrophe after the letter reverses the turn; a digit is passed over, so U2' is 5
    // while R2 stays 0.
    const struct
    {
        const char* token;
        int code;
    } cases[] = {{"L'", 3}, {"M", 12},  {".", -1},  {"", -1},  {"X", -1},
                 {"R2", 0}, {"U2'", 5}, {"'R", -1}, {"S'", 17}};
    for (const auto& c : cases)
        EXPECT_EQ(parseMoveToken(c.token), c.code) << c.token;
    EXPECT_EQ(parseMoveToken("R" + prime), 0); // the prime mark is not an apostrophe
}

} // namespace
} // namespace quorvane

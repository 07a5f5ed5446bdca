/*
 * Holds the named step patterns and builds sixteen-step patterns from text or from random draws. A
 * step holds a move code, or a negative value for a rest.
 */
#include "StepPatterns.h"

#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveNames.h"

namespace quorvane
{

const std::array<NamedStepPattern, 13> stepPatterns{{
    {"SEXY MOVE", "R . . . U . . . R' . . . U' . . ."},
    {"SEXY MOVE 8THS", "R . U . R' . U' . R . U . R' . U' ."},
    {"PING PONG", "R . . . R' . . . R . . . R' . . ."},
    {"HALF TIME", "F . . . . . . . F' . . . . . . ."},
    {"SPIN CYCLE", "U . . . U . . . U . . . U . . ."},
    {"3-3-2 BOUNCE", "R . . U' . . F . R' . . U . . F' ."},
    {"TRAP ROLL", "R . . . . . . . R' . . . U U' U U'"},
    {"CHECKERBOARD", "M M . . E E . . S S . . . . . ."},
    {"TWIRLEX", "R . U . R' . U . R . U . U . R' ."},
    {"SLEDGEHAMMER", "R' . . F . . R . . . F' . . . . ."},
    {"T-PERM", "R U R' U' R' F R R U' R' U' R U R' F' ."},
    {"SLICE GLITCH", "M . M' . E . E' . S . S' . M M' E E'"},
    {"DRUNK WALK", "R . . L' . . U . . D' . . F . B' ."},
}};

StepPattern stepsFromPattern(const juce::String& pattern)
{
    juce::StringArray tokens;
    // Tokens need exactly one space between them, since an extra space adds an empty token and
    // shifts the later steps. Tokens past the sixteenth are ignored.
    tokens.addTokens(pattern, " ", "");
    auto steps = restPattern();
    for (int i = 0; i < numSequencerSteps; ++i)
        steps[(size_t)i] = i < tokens.size() ? parseMoveToken(tokens[i]) : restMove;
    return steps;
}

StepPattern randomSteps(juce::Random& random)
{
    // The draws come in a fixed order: the mirror flag; per step the chance value and, on a hit, the
    // move; one flag after each mirrored move.
    auto steps = restPattern();
    const bool mirror = random.nextBool();
    const int count = mirror ? 8 : 16;
    for (int i = 0; i < count; ++i)
    {
        // Steps 0, 4, 8 and 12 have a 0.75 chance of a move, the other even steps 0.45 and odd
        // steps 0.2.
        const double chance = i % 4 == 0 ? 0.75 : i % 2 == 0 ? 0.45 : 0.2;
        // Read as unsigned and divided by 2 to the power 32, the draw lies from 0 up to but not
        // including 1.
        const double draw = (double)(juce::uint32)random.nextInt() / 4294967296.0;
        if (draw < chance)
            steps[(size_t)i] = random.nextInt(numMoveCodes);
    }
    if (mirror)
    {
        int pos = 8;
        for (int j = 7; j >= 0 && pos < 16; --j)
        {
            if (steps[(size_t)j] < 0)
                continue;
            // Flipping the lowest bit swaps a turn with its reverse, so code 4 becomes 5 and 5
            // becomes 4.
            steps[(size_t)pos] = steps[(size_t)j] ^ 1;
            // Moves one or two steps on. With many gaps the second half fills up, and the undoing
            // of the earliest moves is left out.
            pos += 1 + (random.nextBool() ? 1 : 0);
        }
    }
    return steps;
}

} // namespace quorvane

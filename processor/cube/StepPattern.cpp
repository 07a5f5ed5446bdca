/*
 * Reads and writes the 16 sequencer steps as text, in a preset form that accepts letters and a
 * saved form of plain integers. Both readers start from all rests and ignore tokens past the
 * sixteenth.
 */
#include "StepPattern.h"

#include "MoveCodes.h"
#include "MoveList.h"
#include "processor/dsp/TextNumbers.h"

namespace quorvane
{

int32_t patternTokenToMove(const juce::String& token)
{
    if (token.isEmpty() || token == ".")
        return restMove;
    // Numbers pass through without a range check, so "-3" stays -3 and counts as a rest.
    if (token.containsOnly("-0123456789"))
        return leadingInteger(token);

    const int letter = juce::String(moveLetters).indexOfChar(token[0]);
    if (letter < 0)
        return restMove;
    return 2 * letter + (token.containsChar('\'') ? 1 : 0);
}

StepPattern parsePresetPattern(const juce::String& text)
{
    auto steps = restPattern();
    const auto tokens = splitAtSpaces(text);
    for (int i = 0; i < numSequencerSteps && i < tokens.size(); ++i)
        steps[(size_t)i] = patternTokenToMove(tokens[i]);
    return steps;
}

StepPattern parseStateSteps(const juce::String& text)
{
    auto steps = restPattern();
    const auto tokens = splitAtSpaces(text);
    // Unlike in a preset, "." or an empty token here becomes 0, the code of R, not a rest.
    for (int i = 0; i < numSequencerSteps && i < tokens.size(); ++i)
        steps[(size_t)i] = leadingInteger(tokens[i]);
    return steps;
}

juce::String formatSteps(const StepPattern& steps)
{
    juce::String text;
    for (int i = 0; i < numSequencerSteps; ++i)
    {
        if (i > 0)
            text << ' ';
        text << steps[(size_t)i];
    }
    return text;
}

} // namespace quorvane

/*
 * Translates move codes to printed names, names to spoken-style descriptions, and typed tokens
 * back to codes. All three rely on the position of a letter in moveLetters, so letterDescriptions
 * must keep the same order.
 */
#include "MoveNames.h"

#include "MoveCodes.h"

namespace quorvane
{

namespace
{
constexpr const char* letterDescriptions[numMoveCodes / 2] = {"RIGHT SIDE",
                                                              "LEFT SIDE",
                                                              "TOP (UP)",
                                                              "BOTTOM (DOWN)",
                                                              "FRONT",
                                                              "BACK",
                                                              "MIDDLE SLICE (UP / DOWN)",
                                                              "MIDDLE SLICE (FLAT)",
                                                              "MIDDLE SLICE (FRONT TO BACK)"};
} // namespace

juce::String moveName(int code)
{
    if (code < 0)
        return juce::String(juce::CharPointer_UTF8("\xc2\xb7"));
    // The letter is capped but the parity is not: 21 prints as S with the mark, 7 as D with the
    // mark.
    const int letter = std::min(code / 2, numMoveCodes / 2 - 1);
    juce::String name = juce::String::charToString((juce::juce_wchar)moveLetters[letter]);
    // The bytes are UTF-8, so they go through CharPointer_UTF8; a plain char pointer would be
    // taken as ASCII.
    if (code % 2 == 1)
        name << juce::String(juce::CharPointer_UTF8("\xe2\x80\xb2"));
    return name;
}

juce::String moveDescription(const juce::String& name)
{
    if (name.isEmpty())
        return {};
    const int letter = juce::String(moveLetters).indexOfChar(name[0]);
    if (letter < 0)
        return {};
    // Any name longer than one character counts as reversed; the mark itself is not examined.
    return juce::String(letterDescriptions[letter]) +
           (name.length() == 1 ? ", CLOCKWISE" : ", THE OTHER WAY");
}

int parseMoveToken(const juce::String& token)
{
    if (token.isEmpty() || token == ".")
        return restMove;
    const int letter = juce::String(moveLetters).indexOfChar(token[0]);
    if (letter < 0)
        return restMove;
    // Only the ASCII apostrophe reverses, so the mark moveName prints would read as a plain turn.
    // "U'" gives 2 * 2 + 1 = 5.
    return 2 * letter + (token.containsChar('\'') ? 1 : 0);
}

} // namespace quorvane

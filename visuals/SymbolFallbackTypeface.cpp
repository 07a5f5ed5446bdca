/*
 * Makes one typeface out of two by splitting each text into runs and sending every run to the face
 * that can draw it. The choice for a character compares its glyph with the missing-glyph shape
 * recorded in the constructor, and is remembered in symbolChoice. Measuring and positioning share
 * needsSymbols and forEachRun, so they agree on where runs begin. Glyph numbers of the symbol face
 * are shifted on the way out, and the outline and edge-table calls use that shift to find the
 * right face again.
 */
#include "SymbolFallbackTypeface.h"

#include "QvSymbolFontData.h"

namespace quorvane
{

namespace
{

// A code point no typeface maps: what a face draws for it is its missing-glyph shape.
constexpr juce::juce_wchar unmappedCharacter = 0x10fffd;

struct GlyphShape
{
    int glyph = 0;
    float width = 0.0f;
    juce::Path path;
};

// Lays out the single character and takes the second offset as its width, since the first is the
// starting position. A face that returns no glyph leaves glyph 0 and an empty path, which lacks()
// counts as missing.
GlyphShape shapeOf(juce::Typeface& face, juce::juce_wchar c)
{
    GlyphShape shape;
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions(juce::String::charToString(c), glyphs, offsets);
    if (glyphs.isEmpty() || offsets.size() < 2)
        return shape;
    shape.glyph = glyphs.getFirst();
    shape.width = offsets[1];
    face.getOutlineForGlyph(shape.glyph, shape.path);
    return shape;
}

// The face draws its missing-glyph shape (a box, or nothing) for the character.
bool lacks(juce::Typeface& face, juce::juce_wchar c, const juce::Path& missingShape, float missingWidth)
{
    // Shape and width must both match: a character with the same outline but another width counts
    // as present. Exact float comparison works because both values come from the same face through
    // shapeOf.
    const auto shape = shapeOf(face, c);
    return shape.glyph == 0 || (shape.path == missingShape && shape.width == missingWidth);
}

} // namespace

// The base class is initialised first, so name and style are read before primaryFace is moved
// from; the body must therefore use primary. The primary face must not be null, whereas a null
// symbol face is accepted.
SymbolFallbackTypeface::SymbolFallbackTypeface(juce::Typeface::Ptr primaryFace,
                                               juce::Typeface::Ptr symbolFace)
    : juce::Typeface(primaryFace->getName(), primaryFace->getStyle()), primary(std::move(primaryFace)),
      symbols(std::move(symbolFace))
{
    auto missing = shapeOf(*primary, unmappedCharacter);
    primaryMissingShape = std::move(missing.path);
    primaryMissingWidth = missing.width;
    if (symbols != nullptr)
    {
        auto symbolMissing = shapeOf(*symbols, unmappedCharacter);
        symbolMissingShape = std::move(symbolMissing.path);
        symbolMissingWidth = symbolMissing.width;
    }
}

juce::Typeface::Ptr SymbolFallbackTypeface::newSymbolFace()
{
    return juce::Typeface::createSystemTypefaceFor(QvSymbolFontData::DejaVuSansSymbols_ttf,
                                                   (size_t)QvSymbolFontData::DejaVuSansSymbols_ttfSize);
}

juce::Typeface::Ptr SymbolFallbackTypeface::wrap(juce::Typeface::Ptr primaryFace)
{
    if (primaryFace == nullptr)
        return nullptr;
    // If the symbol face cannot be created, null is passed on and the primary draws all the text.
    return new SymbolFallbackTypeface(std::move(primaryFace), newSymbolFace());
}

bool SymbolFallbackTypeface::primaryLacks(juce::juce_wchar c)
{
    // Plain ASCII and blanks are in every face (a blank's empty shape would look like a blank notdef).
    if (c < 0x80 || juce::CharacterFunctions::isWhitespace(c))
        return false;
    return lacks(*primary, c, primaryMissingShape, primaryMissingWidth);
}

bool SymbolFallbackTypeface::fromSymbols(juce::juce_wchar c)
{
    if (c < 0x80 || symbols == nullptr)
        return false;
    if (const auto known = symbolChoice.find(c); known != symbolChoice.end())
        return known->second;
    // The symbol face is asked only when the primary lacks the character, and it must hold the
    // character itself. One that neither face holds stays with the primary.
    const bool choice = primaryLacks(c) && !lacks(*symbols, c, symbolMissingShape, symbolMissingWidth);
    symbolChoice.emplace(c, choice);
    return choice;
}

// The inner loop tests the run's first character again, which matches its own cached or constant
// answer, so each pass moves on by at least one character. With an arrow taken from the symbol
// face, "A", arrow, "B" gives three runs.
template <typename RunFunction>
void SymbolFallbackTypeface::forEachRun(const juce::String& text, RunFunction&& run)
{
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const auto start = t;
        const bool symbolRun = fromSymbols(*t);
        while (!t.isEmpty() && fromSymbols(*t) == symbolRun)
            ++t;
        run(juce::String(start, t), symbolRun);
    }
}

bool SymbolFallbackTypeface::needsSymbols(const juce::String& text)
{
    for (auto t = text.getCharPointer(); !t.isEmpty();)
        if (fromSymbols(t.getAndAdvance()))
            return true;
    return false;
}

float SymbolFallbackTypeface::getStringWidth(const juce::String& text)
{
    if (!needsSymbols(text))
        return primary->getStringWidth(text);
    // Each run is measured by its own face, so no kerning applies across a run boundary.
    float width = 0.0f;
    forEachRun(text, [&](const juce::String& run, bool symbolRun)
               { width += (symbolRun ? symbols : primary)->getStringWidth(run); });
    return width;
}

void SymbolFallbackTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                                               juce::Array<float>& xOffsets)
{
    if (!needsSymbols(text))
    {
        primary->getGlyphPositions(text, glyphs, xOffsets);
        return;
    }
    // One leading zero for the whole text: n glyphs end up with n + 1 offsets.
    xOffsets.add(0.0f);
    float x = 0.0f;
    forEachRun(text,
               [&](const juce::String& run, bool symbolRun)
               {
                   juce::Array<int> runGlyphs;
                   juce::Array<float> runOffsets;
                   (symbolRun ? symbols : primary)->getGlyphPositions(run, runGlyphs, runOffsets);
                   for (int i = 0; i < runGlyphs.size(); ++i)
                   {
                       glyphs.add(symbolRun ? runGlyphs[i] + symbolGlyphBase : runGlyphs[i]);
                       // Index i + 1 skips the run's own leading zero, as x already marks its
                       // start. Runs with offsets 0, 0.5 and 0, 0.8 merge into 0, 0.5, 1.3.
                       xOffsets.add(x + runOffsets[i + 1]);
                   }
                   x += runOffsets.getLast();
               });
}

bool SymbolFallbackTypeface::getOutlineForGlyph(int glyphNumber, juce::Path& path)
{
    // Undoes the shift made in getGlyphPositions: 0x200005 is glyph 5 of the symbol face.
    if (glyphNumber >= symbolGlyphBase && symbols != nullptr)
        return symbols->getOutlineForGlyph(glyphNumber - symbolGlyphBase, path);
    return primary->getOutlineForGlyph(glyphNumber, path);
}

juce::EdgeTable* SymbolFallbackTypeface::getEdgeTableForGlyph(int glyphNumber,
                                                              const juce::AffineTransform& transform,
                                                              float fontHeight)
{
    // Must decode the number exactly as getOutlineForGlyph does, or a glyph would change face with
    // the way it is rendered.
    if (glyphNumber >= symbolGlyphBase && symbols != nullptr)
        return symbols->getEdgeTableForGlyph(glyphNumber - symbolGlyphBase, transform, fontHeight);
    return primary->getEdgeTableForGlyph(glyphNumber, transform, fontHeight);
}

} // namespace quorvane

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

namespace quorvane
{

// A typeface that draws every character its primary face holds with that face and every other one (the
// arrows, triangles, hearts and signs the embedded display faces lack) with a bundled symbol face, so a
// text never shows the primary's missing-glyph box or a blank. Name, style and metrics are the primary's;
// runs of the primary's characters keep its widths and kerning. Like any typeface it loads glyphs lazily
// and unlocked: one thread at a time.
class SymbolFallbackTypeface : public juce::Typeface
{
public:
    SymbolFallbackTypeface(juce::Typeface::Ptr primaryFace, juce::Typeface::Ptr symbolFace);

    // The primary face wrapped with a fresh instance of the bundled symbol face; null stays null.
    static juce::Typeface::Ptr wrap(juce::Typeface::Ptr primaryFace);
    // A fresh instance of the bundled symbol face (DejaVu Sans, cut down to its symbols).
    static juce::Typeface::Ptr newSymbolFace();

    // True when the primary face has no glyph of its own for the character.
    bool primaryLacks(juce::juce_wchar c);

    float getAscent() const override { return primary->getAscent(); }
    float getDescent() const override { return primary->getDescent(); }
    float getHeightToPointsFactor() const override { return primary->getHeightToPointsFactor(); }
    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphs,
                           juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph(int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph(int glyphNumber, const juce::AffineTransform& transform,
                                          float fontHeight) override;

    // Glyph numbers of the symbol face are offset by this, above every code point.
    static constexpr int symbolGlyphBase = 0x200000;

private:
    bool fromSymbols(juce::juce_wchar c);
    bool needsSymbols(const juce::String& text);
    // Calls run(text, fromSymbols) for each stretch of the text drawn by one face, in order.
    template <typename RunFunction> void forEachRun(const juce::String& text, RunFunction&& run);

    juce::Typeface::Ptr primary, symbols;
    juce::Path primaryMissingShape, symbolMissingShape;
    float primaryMissingWidth = 0.0f, symbolMissingWidth = 0.0f;
    std::unordered_map<juce::juce_wchar, bool> symbolChoice;

    JUCE_DECLARE_NON_COPYABLE(SymbolFallbackTypeface)
};

} // namespace quorvane

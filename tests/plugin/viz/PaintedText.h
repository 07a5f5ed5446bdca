#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>
#include <vector>

namespace quorvane::test
{

// The texts a component really paints: it is painted into an image through JUCE's software renderer, and
// every glyph that reaches the renderer is kept with the font, the colour and the place it is drawn at.
class PaintedText
{
public:
    struct Glyph
    {
        int number;
        juce::Font font;
        juce::Colour colour;
        juce::Point<float> at; // in the painted component's coordinates
    };

    explicit PaintedText(juce::Component& c)
    {
        juce::Image image(juce::Image::ARGB, std::max(c.getWidth(), 1), std::max(c.getHeight(), 1), true,
                          juce::SoftwareImageType());
        Recorder recorder(image, glyphs);
        juce::Graphics g(recorder);
        c.paintEntireComponent(g, true);
    }

    // The characters drawn in a colour (any colour when none is given), in drawing order. Blanks are not
    // drawn as glyphs, so the texts come without them.
    juce::String inColour(std::optional<juce::Colour> colour = {}) const
    {
        return collect([&](const Glyph& g) { return !colour || g.colour == *colour; });
    }

    // The characters drawn in a font (same face, style, height and kerning).
    juce::String inFont(const juce::Font& font) const
    {
        return collect([&](const Glyph& g) { return sameFont(g.font, font); });
    }

    // The characters drawn inside an area.
    juce::String inArea(juce::Rectangle<float> area) const
    {
        return collect([&](const Glyph& g) { return area.contains(g.at); });
    }

    // The fonts the given text's first character was drawn in.
    std::vector<juce::Font> fontsOf(const juce::String& text) const
    {
        std::vector<juce::Font> fonts;
        const auto wanted = withoutBlanks(text);
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            juce::String run;
            for (size_t k = i; k < glyphs.size() && run.length() < wanted.length(); ++k)
                run += character(glyphs[k]);
            if (run == wanted)
                fonts.push_back(glyphs[i].font);
        }
        return fonts;
    }

    static juce::String withoutBlanks(const juce::String& text) { return text.removeCharacters(" \t\r\n"); }

    static bool sameFont(const juce::Font& a, const juce::Font& b)
    {
        return a.getTypefacePtr()->getName() == b.getTypefacePtr()->getName() &&
               a.getTypefacePtr()->getStyle() == b.getTypefacePtr()->getStyle() &&
               std::abs(a.getHeight() - b.getHeight()) < 1e-3f &&
               std::abs(a.getExtraKerningFactor() - b.getExtraKerningFactor()) < 1e-4f;
    }

    std::vector<Glyph> glyphs;

private:
    class Recorder : public juce::LowLevelGraphicsSoftwareRenderer
    {
    public:
        Recorder(const juce::Image& image, std::vector<Glyph>& out)
            : juce::LowLevelGraphicsSoftwareRenderer(image), glyphs(out)
        {
        }

        void drawGlyph(int glyphNumber, const juce::AffineTransform& t) override
        {
            const auto at = stack->transform.getTransformWith(t);
            if (!stack->fillType.isInvisible())
                glyphs.push_back({glyphNumber, stack->font, stack->fillType.colour,
                                  juce::Point<float>(at.getTranslationX(), at.getTranslationY())});
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, t);
        }

    private:
        std::vector<Glyph>& glyphs;
    };

    template <typename Accept> juce::String collect(Accept accept) const
    {
        juce::String text;
        for (const auto& g : glyphs)
            if (accept(g))
                text += character(g);
        return text;
    }

public:
    // The character a glyph number stands for in its typeface ("?" when not among the ones looked up).
    juce::String character(const Glyph& g) const
    {
        const auto face = g.font.getTypefacePtr();
        const auto key = face->getName() + "/" + face->getStyle();
        auto found = charactersByFace.find(key);
        if (found == charactersByFace.end())
        {
            juce::String characters;
            for (juce::juce_wchar c = 33; c < 127; ++c)
                characters += juce::String::charToString(c);
            characters +=
                juce::String(juce::CharPointer_UTF8("\xc2\xb7\xe2\x80\xba\xe2\x80\x94\xc3\x97\xe2\x80\xa6"));
            juce::Array<int> numbers;
            juce::Array<float> offsets;
            juce::Font font(face);
            font.getGlyphPositions(characters, numbers, offsets);
            std::map<int, juce::String> map;
            for (int i = 0; i < numbers.size() && i < characters.length(); ++i)
                map.emplace(numbers[i], juce::String::charToString(characters[i]));
            found = charactersByFace.emplace(key, std::move(map)).first;
        }
        const auto c = found->second.find(g.number);
        return c != found->second.end() ? c->second : juce::String("?");
    }

private:
    mutable std::map<juce::String, std::map<int, juce::String>> charactersByFace;
};

} // namespace quorvane::test

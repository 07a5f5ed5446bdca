#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <map>
#include <vector>

// Header-only: only the plug-in test binary links the graphics module.
namespace quorvane::test
{

// One line of text as it reached the pixels: the characters of its glyphs, the blanks between them
// restored from their spacing, where it landed and in which colour.
struct PaintedText
{
    juce::String text;
    juce::Rectangle<float> bounds; // in the painted component's coordinates
    juce::Colour colour;
    float height = 0.0f;
    juce::Font font; // of its first glyph
};

// JUCE's software renderer that also notes every glyph it draws inside the clip. Glyphs arrive as
// numbers of their typeface; they are turned back into characters through that typeface.
class TextRecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecordingRenderer(const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer(image)
    {
    }

    void drawGlyph(int glyphNumber, const juce::AffineTransform& t) override
    {
        const auto& font = stack->font;
        const auto full = stack->transform.getTransformWith(t);
        const auto c = characterOf(font, glyphNumber);
        const float advance = font.getStringWidthFloat(juce::String::charToString(c));
        const auto local = juce::Rectangle<float>(0.0f, -font.getAscent(), advance, font.getHeight())
                               .transformedBy(t)
                               .getSmallestIntegerContainer();
        if (stack->clipRegionIntersects(local))
            glyphs.push_back({c, full.getTranslationX(), full.getTranslationY(), advance * full.mat00,
                              font.getStringWidthFloat(" ") * full.mat00, font.getHeight() * full.mat11,
                              font.getAscent() * full.mat11, stack->fillType.colour, font});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, t);
    }

    // The glyphs joined into lines: same baseline, colour and height, each glyph starting where the
    // previous one ended or a few blanks further on.
    std::vector<PaintedText> texts() const
    {
        std::vector<PaintedText> out;
        const Glyph* last = nullptr;
        for (const auto& g : glyphs)
        {
            bool joins = false;
            int blanks = 0;
            if (last != nullptr && std::abs(g.y - last->y) < 0.5f &&
                std::abs(g.height - last->height) < 0.05f && g.colour == last->colour)
            {
                const float gap = g.x - (last->x + last->advance);
                blanks = juce::roundToInt(gap / last->space);
                joins = blanks >= 0 && blanks <= 6 &&
                        std::abs(gap - (float)blanks * last->space) <= std::max(1.0f, 0.35f * last->space);
            }
            const juce::Rectangle<float> box(g.x, g.y - g.ascent, std::max(g.advance, 0.5f), g.height);
            if (!joins)
            {
                out.push_back({{}, box, g.colour, g.height, g.font});
                blanks = 0;
            }
            auto& run = out.back();
            run.text << juce::String::repeatedString(" ", blanks) << juce::String::charToString(g.character);
            run.bounds = run.bounds.getUnion(box);
            last = &g;
        }
        return out;
    }

private:
    struct Glyph
    {
        juce::juce_wchar character;
        float x, y, advance, space, height, ascent;
        juce::Colour colour;
        juce::Font font;
    };

    juce::juce_wchar characterOf(const juce::Font& font, int glyph)
    {
        auto typeface = font.getTypefacePtr();
        auto& table = tables[typeface.get()];
        if (table.empty())
        {
            heldTypefaces.push_back(typeface); // keeps the key's typeface alive
            // ASCII first, so it wins where two characters share a glyph; then the punctuation, arrows,
            // shapes and symbols the interface draws.
            std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> ranges = {
                {0x21, 0x7e}, {0xa0, 0xff}, {0x2010, 0x205e}, {0x2190, 0x21ff}, {0x2500, 0x27bf}};
            for (const auto& [first, lastChar] : ranges)
                for (auto c = first; c <= lastChar; ++c)
                {
                    juce::Array<int> numbers;
                    juce::Array<float> offsets;
                    typeface->getGlyphPositions(juce::String::charToString(c), numbers, offsets);
                    if (numbers.size() == 1)
                        table.emplace(numbers[0], c);
                }
        }
        const auto found = table.find(glyph);
        return found != table.end() ? found->second : (juce::juce_wchar)0xfffd;
    }

    std::vector<Glyph> glyphs;
    std::map<juce::Typeface*, std::map<int, juce::juce_wchar>> tables;
    std::vector<juce::Typeface::Ptr> heldTypefaces;
};

// A component painted as a snapshot of it is: its pixels and the texts on them.
struct PaintedPage
{
    juce::Image image;
    std::vector<PaintedText> texts;

    // The texts whose middle lies in the area, top to bottom and left to right as painted.
    juce::StringArray within(juce::Rectangle<float> area) const
    {
        juce::StringArray found;
        for (const auto& t : texts)
            if (area.contains(t.bounds.getCentre()))
                found.add(t.text);
        return found;
    }

    juce::StringArray within(juce::Rectangle<int> area) const { return within(area.toFloat()); }

    // The same, joined by " | " for comparing and printing.
    juce::String textIn(juce::Rectangle<int> area) const { return within(area).joinIntoString(" | "); }

    const PaintedText* find(const juce::String& text) const
    {
        for (const auto& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

inline PaintedPage paintWithTexts(juce::Component& component)
{
    PaintedPage page;
    page.image = juce::Image(juce::Image::ARGB, std::max(1, component.getWidth()),
                             std::max(1, component.getHeight()), true, juce::SoftwareImageType());
    TextRecordingRenderer renderer(page.image);
    {
        juce::Graphics g(renderer);
        component.paintEntireComponent(g, true);
    }
    page.texts = renderer.texts();
    return page;
}

} // namespace quorvane::test

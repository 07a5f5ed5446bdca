#include "editor/QuorvaneEditor.h"
#include "plugin/editor/EditorFixture.h"
#include "services/EmbeddedResources.h"
#include "visuals/SymbolFallbackTypeface.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

// Every symbol the interface writes shows in every theme's faces: drawn with ink, never as the face's
// missing-glyph box or a blank.
namespace quorvane::test
{
namespace
{

// The symbols in the interface's texts.
const char* const symbols[] = {"\xe2\x97\x80", "\xe2\x96\xb6", "\xe2\x96\xbe", "\xe2\x89\x88", "\xe2\x99\xa5",
                               "\xe2\x80\xb2", "\xe2\x97\x8f", "\xe2\x97\x8b", "\xe2\x97\x89", "\xe2\x98\x85",
                               "\xe2\x9d\x84", "\xe2\x9d\x9a", "\xe2\x87\x84", "\xe2\x87\x86", "\xe2\x86\x93",
                               "\xe2\x86\x92", "\xe2\x80\xba", "\xe2\x80\x94", "\xc3\x97",     "\xc2\xb7"};

// The glyph outline the font draws for a one-character text.
juce::Path outlineOf(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}

// Pixels of ink the text leaves in white on black.
int inkOf(const juce::Font& font, const juce::String& text)
{
    juce::Image image(juce::Image::RGB, 40, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.setFont(font);
        g.drawText(text, image.getBounds(), juce::Justification::centred, false);
    }
    int ink = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ink += image.getPixelAt(x, y).getBrightness() > 0.25f ? 1 : 0;
    return ink;
}

TEST(ThemeSymbols, EveryFaceOfEveryThemeDrawsEverySymbol)
{
    // An unmapped code point shows each face's missing-glyph shape.
    const auto missing = juce::String::charToString((juce::juce_wchar)0x10fffd);
    for (int theme = 0; theme < numThemes; ++theme)
    {
        applyThemePalette(theme);
        std::vector<std::pair<juce::String, juce::Font>> fonts = {
            {"text", themeFont(24.0f)}, {"bold text", themeFont(24.0f, juce::Font::bold)}};
        if (theme == 0)
        {
            for (int kind = 0; kind < numThemeTypefaces; ++kind)
                fonts.emplace_back("face " + juce::String(kind), themeTypefaceFont(kind, 24.0f, 0.0f));
            fonts.emplace_back("DotGothic16", dotGothicFont(24.0f, 0.0f));
            fonts.emplace_back("Chakra Petch", chakraPetchFont(24.0f, 0.0f));
            fonts.emplace_back("video face", embeddedTypefaceFont(newDotGothicTypeface(), 24.0f, 0.0f));
        }
        for (const auto& [what, font] : fonts)
        {
            const auto box = outlineOf(font, missing);
            for (const auto* symbol : symbols)
            {
                const auto text = juce::String::fromUTF8(symbol);
                SCOPED_TRACE(themeTable[(size_t)theme].name + juce::String(" ") + what + " " + text);
                const auto shape = outlineOf(font, text);
                EXPECT_FALSE(shape.isEmpty());
                EXPECT_FALSE(shape == box);
                EXPECT_GT(inkOf(font, text), 2);
            }
        }
    }
    applyThemePalette(0);
}

TEST(ThemeSymbols, TheFacesOwnCharactersKeepTheirWidthsAndKerning)
{
    // The wrapper changes nothing where the display face has the characters.
    auto wrapped = themeTypefaceFont(typefaceVT323, 20.0f, 0.0f).getTypefacePtr();
    auto* fallback = dynamic_cast<SymbolFallbackTypeface*>(wrapped.get());
    ASSERT_NE(fallback, nullptr);
    auto bare = juce::Typeface::createSystemTypefaceFor(BinaryData::VT323Regular_ttf,
                                                        (size_t)BinaryData::VT323Regular_ttfSize);
    for (const char* text : {"PLAY SP", "AVATAR Tw", "\xc3\xa9t\xc3\xa9"})
    {
        const auto s = juce::String::fromUTF8(text);
        EXPECT_FLOAT_EQ(wrapped->getStringWidth(s), bare->getStringWidth(s)) << text;
    }
    EXPECT_TRUE(fallback->primaryLacks(0x25b6));
    EXPECT_FALSE(fallback->primaryLacks('P'));
    // A symbol in the middle of a line takes the symbol face's width, the rest stays the face's.
    const auto line = juce::String::fromUTF8("PLAY \xe2\x96\xb6  SP");
    const auto symbol = SymbolFallbackTypeface::newSymbolFace();
    EXPECT_NEAR(wrapped->getStringWidth(line),
                bare->getStringWidth("PLAY ") +
                    symbol->getStringWidth(juce::String::fromUTF8("\xe2\x96\xb6")) +
                    bare->getStringWidth("  SP"),
                1e-4f);
}

using ThemeSymbolsEditorTest = EditorTest;

// The preset bar's arrows on screen in every theme: the button with its arrow leaves ink where the button
// without it leaves none.
TEST_F(ThemeSymbolsEditorTest, PresetArrowsShowInEveryTheme)
{
    auto& e = open();
    for (int theme = 0; theme < numThemes; ++theme)
    {
        applyThemePalette(theme);
        e.applyTheme();
        for (auto* button : {&e.presetBar->previousButton, &e.presetBar->nextButton})
        {
            SCOPED_TRACE(themeTable[(size_t)theme].name + juce::String(" ") + button->getButtonText());
            const auto text = button->getButtonText();
            ASSERT_TRUE(text.containsAnyOf(juce::String::fromUTF8("\xe2\x97\x80\xe2\x96\xb6")));
            const auto with = button->createComponentSnapshot(button->getLocalBounds(), true, 1.0f);
            button->setButtonText({});
            const auto without = button->createComponentSnapshot(button->getLocalBounds(), true, 1.0f);
            button->setButtonText(text);
            int changed = 0;
            for (int y = 0; y < with.getHeight(); ++y)
                for (int x = 0; x < with.getWidth(); ++x)
                    changed += with.getPixelAt(x, y) != without.getPixelAt(x, y) ? 1 : 0;
            EXPECT_GT(changed, 6);
        }
    }
}

} // namespace
} // namespace quorvane::test

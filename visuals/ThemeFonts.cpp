/*
 * Turns embedded font data into fonts and picks the font for the theme in force. Faces are wrapped
 * with the symbol fallback and kept in function-local statics, each built on first use, so fonts
 * of one face share it. themeFont chooses a face and scales the size, then leaves the building to
 * the helpers for point height or plain height. Exit handlers empty the caches, while the two
 * functions that return new typefaces bypass them.
 */
#include "ThemeFonts.h"

#include "SymbolFallbackTypeface.h"
#include "ThemePalette.h"
#include "platform/ui/FontOptions.h"
#include "services/EmbeddedResources.h"

#include <array>
#include <cstdlib>

namespace quorvane
{

namespace
{

struct FontFile
{
    // Points to the data pointer rather than holding it: the variable's address is a constant
    // expression, so the table can be constexpr, and the pointer is read only when the face is
    // made.
    const char* const* data;
    int size;
};

// Indexed by the kind given to themeTypefaceFont, so the order must match the typeface constants.
constexpr std::array<FontFile, numThemeTypefaces> themeTypefaceFiles = {{
    {&BinaryData::LilitaOneRegular_ttf, BinaryData::LilitaOneRegular_ttfSize},
    {&BinaryData::ShrikhandRegular_ttf, BinaryData::ShrikhandRegular_ttfSize},
    {&BinaryData::TitanOneRegular_ttf, BinaryData::TitanOneRegular_ttfSize},
    {&BinaryData::VT323Regular_ttf, BinaryData::VT323Regular_ttfSize},
    {&BinaryData::PatrickHandRegular_ttf, BinaryData::PatrickHandRegular_ttfSize},
    {&BinaryData::GochiHandRegular_ttf, BinaryData::GochiHandRegular_ttfSize},
}};

juce::Typeface::Ptr makeTypeface(const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;
    // The display faces lack most symbols the texts use (arrows, triangles, hearts): a bundled face draws
    // those.
    return SymbolFallbackTypeface::wrap(juce::Typeface::createSystemTypefaceFor(data, (size_t)size));
}

// Each cache registers its exit handler once it is built, so the handler runs before the cache is destroyed.
std::array<juce::Typeface::Ptr, numThemeTypefaces>& themeTypefaces()
{
    static std::array<juce::Typeface::Ptr, numThemeTypefaces> faces;
    static const bool registered = std::atexit(releaseThemeTypefaces) == 0;
    juce::ignoreUnused(registered);
    return faces;
}

// Created once, inside the static's thread-safe initialisation, and only read afterwards.
juce::Typeface::Ptr& mainTypeface()
{
    static juce::Typeface::Ptr face =
        makeTypeface(BinaryData::DotGothic16Regular_ttf, BinaryData::DotGothic16Regular_ttfSize);
    static const bool registered = std::atexit(releaseMainTypeface) == 0;
    juce::ignoreUnused(registered);
    return face;
}

juce::Typeface::Ptr& storeTypeface()
{
    static juce::Typeface::Ptr face =
        makeTypeface(BinaryData::ChakraPetchBold_ttf, BinaryData::ChakraPetchBold_ttfSize);
    static const bool registered = std::atexit(releaseStoreTypeface) == 0;
    juce::ignoreUnused(registered);
    return face;
}

} // namespace

// Dividing turns extraKerning, an amount in the units of pointHeight, into a proportion: 0.5 at
// height 20 gives 0.025. The height must not be zero.
juce::Font embeddedTypefaceFont(juce::Typeface::Ptr face, float pointHeight, float extraKerning)
{
    return FontOptions()
        .withTypeface(std::move(face))
        .withPointHeight(pointHeight)
        .withKerningFactor(extraKerning / pointHeight)
        .toFont();
}

// Loads a separate face on every call and leaves the one cached by mainTypeface alone.
juce::Typeface::Ptr newDotGothicTypeface()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return makeTypeface(BinaryData::DotGothic16Regular_ttf, BinaryData::DotGothic16Regular_ttfSize);
}

juce::Typeface::Ptr newChakraPetchTypeface()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return makeTypeface(BinaryData::ChakraPetchBold_ttf, BinaryData::ChakraPetchBold_ttfSize);
}

juce::Font themeTypefaceFont(int kind, float height, float kerningFactor)
{
    jassert(kind >= 0 && kind < numThemeTypefaces);
    // Where the assertion is compiled out, a kind out of range falls back to the nearest entry, so
    // -1 selects the first.
    kind = juce::jlimit(0, numThemeTypefaces - 1, kind);
    auto& slot = themeTypefaces()[(size_t)kind];
    // A slot still null after a failed load is tried again at the next call.
    if (slot == nullptr)
    {
        const auto& file = themeTypefaceFiles[(size_t)kind];
        slot = makeTypeface(*file.data, file.size);
    }
    return FontOptions().withTypeface(slot).withHeight(height).withKerningFactor(kerningFactor).toFont();
}

juce::Font dotGothicFont(float pointHeight, float extraKerning)
{
    return embeddedTypefaceFont(mainTypeface(), pointHeight, extraKerning);
}

juce::Font chakraPetchFont(float pointHeight, float extraKerning)
{
    return embeddedTypefaceFont(storeTypeface(), pointHeight, extraKerning);
}

// The factors adjust each face's size: a height of 20 becomes 22.4 for RETRO and 17.6 for SLATE.
// VECTOR passes its scaled value as a point height, the others as a plain height. The embedded
// faces ignore styleFlags.
juce::Font themeFont(float height, int styleFlags)
{
    switch (currentThemeIndex)
    {
    case themeVector:
        return dotGothicFont(height * 1.08f, 0.0f);
    case themeRetro:
        return themeTypefaceFont(typefaceLilitaOne, height * 1.12f, 0.03f);
    case themeSketch:
        return themeTypefaceFont(typefaceGochiHand, height * 1.3f, 0.02f);
    case themeSlate:
    case themeSession:
        return FontOptions(height * 0.88f, styleFlags).toFont();
    default:
        return FontOptions(height, styleFlags).toFont();
    }
}

void releaseThemeTypefaces()
{
    for (auto& face : themeTypefaces())
        face = nullptr;
}

// For exit only: the static's initialiser does not run a second time, so the face is not rebuilt,
// whereas an emptied theme slot would be filled again on request.
void releaseMainTypeface()
{
    mainTypeface() = nullptr;
}

void releaseStoreTypeface()
{
    storeTypeface() = nullptr;
}

} // namespace quorvane
